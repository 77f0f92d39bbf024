/*
 * Output collects in a memory buffer that goes to the C stream in chunks of at least 1 MiB, and
 * Close writes what is left. A failed write or conversion only sets a flag, so callers can chain
 * calls without testing them; Close turns the flag into an exception after undoing the output. A
 * writer destroyed while its stream is still open undoes the output too, so Close is what commits
 * a file.
 */
#include "core/runtime/TextLineWriter.h"

#include <charconv>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "platform/system/VtnRegularFile.h"

namespace {

constexpr std::size_t FlushSize = 1 << 20;

// Cuts an appended file back to the length it had before this writer.
void CutBack(const std::string& path, long long size)
{
    std::error_code ignored;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size), ignored);
}

}  // namespace

void MeshDiscardFile(FILE*& f, const std::string& path)
{
    if (f) {
        std::fclose(f);
        f = nullptr;
    }
    if (!path.empty() && VtnIsRegularFile(path, VtnLinks::DoNotFollow))
        std::remove(path.c_str());
}

TextLineWriter::TextLineWriter(const VtnString& file, Mode mode) : m_File(file), m_Mode(mode)
{
    m_Path = file.ToUtf8();
    if (m_Mode == Append) {
        // Measured before the open, since the append itself changes the size; a path that names no
        // regular file yet keeps the start size 0.
        uint64_t size = 0;
        if (VtnIsRegularFile(m_Path, VtnLinks::Follow, &size))
            m_StartSize = static_cast<long long>(size);
    }
    m_Out = m_Path.empty() ? nullptr : std::fopen(m_Path.c_str(), m_Mode == Append ? "ab" : "wb");
    if (!m_Out)
        throw E_ImpossibleToOpenFile(m_File);
    // The slack above the threshold lets a short piece push the buffer past it without a
    // reallocation.
    m_Buffer.reserve(FlushSize + 4096);
}

TextLineWriter::~TextLineWriter()
{
    if (m_Out)
        Discard();
}

void TextLineWriter::Discard()
{
    if (!m_Out)
        return;
    if (m_Mode == Append) {
        // Only what this writer added goes: the file keeps its former bytes.
        std::fclose(m_Out);
        m_Out = nullptr;
        if (VtnIsRegularFile(m_Path, VtnLinks::DoNotFollow))
            CutBack(m_Path, m_StartSize);
        return;
    }
    MeshDiscardFile(m_Out, m_Path);
}

void TextLineWriter::Flush(bool force)
{
    if (m_Buffer.empty() || (!force && m_Buffer.size() < FlushSize))
        return;
    // After one failure later chunks are dropped unwritten, yet the buffer is still emptied, so
    // memory stays bounded until Close reports.
    if (!m_Failed && std::fwrite(m_Buffer.data(), 1, m_Buffer.size(), m_Out) != m_Buffer.size())
        m_Failed = true;
    m_Buffer.clear();
}

TextLineWriter& TextLineWriter::Text(std::string_view text)
{
    for (;;) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            m_Buffer.append(text);
            break;
        }
        m_Buffer.append(text.substr(0, end));
        m_Buffer.append("\r\n");
        text.remove_prefix(end + 1);
    }
    Flush(false);
    return *this;
}

TextLineWriter& TextLineWriter::Raw(const void* bytes, std::size_t size)
{
    m_Buffer.append(static_cast<const char*>(bytes), size);
    Flush(false);
    return *this;
}

TextLineWriter& TextLineWriter::Format(const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        m_Failed = true;
        return *this;
    }
    // The count leaves out the terminator: 511 characters still fit, while 512 take the second
    // pass with a 513-byte buffer.
    if (static_cast<std::size_t>(n) < sizeof small)
        return Text(std::string_view(small, static_cast<std::size_t>(n)));
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    // The first pass used up the argument list, so it has to be started again.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    return Text(std::string_view(big.data(), static_cast<std::size_t>(n)));
}

TextLineWriter& TextLineWriter::Num15(double value)
{
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    // The result has no terminator; its end is the returned pointer.
    if (r.ec != std::errc())
        m_Failed = true;
    else
        m_Buffer.append(text, r.ptr);
    Flush(false);
    return *this;
}

TextLineWriter& TextLineWriter::Int(long value)
{
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, value);
    m_Buffer.append(text, r.ptr);
    Flush(false);
    return *this;
}

void TextLineWriter::Close()
{
    if (!m_Out)
        return;
    Flush(true);
    bool ok = !m_Failed && std::fflush(m_Out) == 0 && !std::ferror(m_Out);
    // The close stands before the && so that it runs even after an earlier failure; its own result
    // counts because closing can still report a write error.
    ok = std::fclose(m_Out) == 0 && ok;
    m_Out = nullptr;
    if (!ok) {
        if (m_Mode == Append) {
            CutBack(m_Path, m_StartSize);
        } else {
            // The stream is closed already, so a null one is passed and just the removal remains.
            FILE* none = nullptr;
            MeshDiscardFile(none, m_Path);
        }
        throw E_FileError(m_File);
    }
}
