#include "core/cloud/CloudTextScan.h"

#include <limits>

#include "core/runtime/E_Exception.h"
#include "core/runtime/TextLineReader.h"

bool CloudTextScan::LooksBinary(TextLineReader& text)
{
    constexpr long SampledLines = 999;
    bool binary = false;
    std::string_view line;
    for (long k = 0; k < SampledLines && !binary && text.Next(line); ++k)
        for (const char c : line)
            if (IsBinaryByte(static_cast<unsigned char>(c))) {
                binary = true;
                break;
            }
    text.Rewind();
    return binary;
}

void CloudTextScan::RefuseBinary(TextLineReader& text, const VtnString& path)
{
    if (LooksBinary(text))
        throw E_UnknownFormat(path, nullptr);
}

long CloudTextScan::Tokens(std::string_view line, std::string_view* tokens, long max)
{
    const char* p = line.data();
    const std::size_t size = line.size();
    long n = 0;
    std::size_t i = 0;
    while (i < size) {
        if (!IsNumberStart(p[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i++;
        while (i < size && IsNumberChar(p[i]))
            ++i;
        if (n < max)
            tokens[n] = std::string_view(p + start, i - start);
        ++n;
    }
    return n;
}

long CloudTextScan::Numbers(std::string_view line, double* values, long max)
{
    constexpr long Kept = 16;
    std::string_view tokens[Kept];
    const long n = Tokens(line, tokens, max < Kept ? max : Kept);
    for (long k = 0; k < n && k < max && k < Kept; ++k)
        values[k] = ToDouble(tokens[k]);
    return n;
}

double CloudTextScan::ToDouble(std::string_view token)
{
    double v = 0.0;
    return TextLineReader::ReadDouble(token, v) ? v : 0.0;
}

long CloudTextScan::ToLong(std::string_view token)
{
    // Sign and digits only: "255.9" and "2e2" give 255 and 2.
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    long v = 0;
    constexpr long Limit = std::numeric_limits<long>::max() / 10 - 1;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        if (v < Limit)
            v = v * 10 + (token[i] - '0');
    return negative ? -v : v;
}

long CloudTextScan::Leading(std::string_view line, double* values, long max)
{
    long n = 0;
    std::size_t i = 0;
    const std::size_t size = line.size();
    while (n < max) {
        while (i < size && !IsNumberChar(line[i]))
            ++i;
        if (i >= size)
            break;
        std::size_t end = i;
        while (end < size && IsNumberChar(line[end]))
            ++end;
        std::string_view run = line.substr(i, end - i);
        const std::size_t before = run.size();
        if (!TextLineReader::ReadDouble(run, values[n]))
            break;
        ++n;
        // "1.5.5" converts as 1.5 and then .5, as a formatted scan does.
        i += before - run.size();
    }
    return n;
}

std::string CloudTextScan::FileTitle(const VtnString& path)
{
    std::string name = path.ToUtf8();
    const std::size_t cut = name.find_last_of("\\/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}
