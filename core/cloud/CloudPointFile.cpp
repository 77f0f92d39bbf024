#include "core/cloud/CloudPointFile.h"

#include <string>

#include "core/runtime/E_Exception.h"

std::unique_ptr<TextLineReader> CloudPointFile::OpenText(const VtnString& path)
{
    try {
        return std::make_unique<TextLineReader>(path);
    } catch (E_ImpossibleToOpenFile&) {
        return nullptr;
    }
}

std::unique_ptr<TextLineWriter> CloudPointFile::CreateText(const VtnString& path, bool append)
{
    try {
        return std::make_unique<TextLineWriter>(path, append ? TextLineWriter::Append : TextLineWriter::Create);
    } catch (E_ImpossibleToOpenFile&) {
        return nullptr;
    }
}

FILE* CloudPointFile::OpenBinary(const VtnString& path, std::uint64_t& size)
{
    size = 0;
    const std::string name = path.ToUtf8();
    FILE* f = name.empty() ? nullptr : std::fopen(name.c_str(), "rb");
    if (!f)
        throw E_ImpossibleToOpenFile();
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long end = std::ftell(f);
        size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
    std::rewind(f);
    return f;
}
