/*
 * Hands out the lines of a file or a text as views, without copying them. A regular file is read
 * through a window that Fill moves and widens; a pipe or a given text is held whole. m_At is the
 * offset of the next unread byte and m_DataAt that of the first byte held, both counted from the
 * start of the text, so m_At stays right when the window moves. LineAt finds a line without
 * consuming it; Next and SkipTo then advance m_At. A view may point into the window, and a later
 * call that refills or replaces the window makes it invalid.
 */
#include "core/runtime/TextLineReader.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "core/runtime/E_Exception.h"

namespace {

// The window starts at this size and grows only for a longer line.
constexpr std::size_t WindowSize = std::size_t(1) << 20;

}  // namespace

TextLineReader::TextLineReader(const VtnString& file) : m_Name(file)
{
    const std::string path = file.ToUtf8();
    if (path.empty() || !m_File.Open(path))
        throw E_ImpossibleToOpenFile(file);
    if (m_File.IsRegular()) {
        // Nothing is read yet; the size taken here fixes where the text ends.
        m_Size = static_cast<std::size_t>(m_File.Size());
        m_Complete = m_Size == 0;
        return;
    }
    // A pipe or a device: read to its end, it cannot be read again.
    char block[1 << 16];
    for (;;) {
        const long long n = m_File.Read(block, sizeof block);
        if (n < 0)
            throw E_ImpossibleToOpenFile(file);
        if (n == 0)
            break;
        m_Own.append(block, static_cast<std::size_t>(n));
    }
    m_Whole = true;
    m_Complete = true;
    m_Data = m_Own.data();
    m_DataSize = m_Size = m_Own.size();
}

TextLineReader::TextLineReader(std::string text, const VtnString& name) : m_Own(std::move(text)), m_Name(name)
{
    m_Whole = true;
    m_Complete = true;
    m_Data = m_Own.data();
    m_DataSize = m_Size = m_Own.size();
}

void TextLineReader::Fill()
{
    // The bytes before m_At are given up and the unread ones kept. Runs only while m_Complete is
    // false, so never for text held whole.
    const std::size_t skip = m_At - m_DataAt;
    const std::size_t keep = m_DataSize - skip;
    if (!m_Window) {
        // No larger than the file.
        m_Capacity = std::max<std::size_t>(1, std::min(WindowSize, m_Size));
        m_Window.reset(new char[m_Capacity]);
    } else if (keep == m_Capacity) {
        // One line fills the window: twice the room.
        std::unique_ptr<char[]> wider(new char[2 * m_Capacity]);
        std::memcpy(wider.get(), m_Window.get(), keep);
        m_Window = std::move(wider);
        m_Capacity *= 2;
    } else if (keep > 0 && skip > 0) {
        std::memmove(m_Window.get(), m_Window.get() + skip, keep);
    }
    m_Data = m_Window.get();
    m_DataAt = m_At;
    m_DataSize = keep;
    const std::size_t loaded = m_DataAt + keep;
    std::size_t want = m_Capacity - keep;
    if (want > m_Size - loaded)
        want = m_Size - loaded;
    if (want > 0) {
        const long long n = m_File.ReadAt(loaded, m_Window.get() + keep, want);
        if (n < 0)
            throw E_FileError(m_Name);
        if (n == 0)
            throw E_PrematureEOF(m_Name);  // shortened since it was opened
        // A read shorter than asked is enough: the callers loop and call again.
        m_DataSize += static_cast<std::size_t>(n);
    }
    m_Complete = m_DataAt + m_DataSize >= m_Size;
}

const char* TextLineReader::LineAt(std::size_t& length, std::size_t& next)
{
    for (;;) {
        const std::size_t from = m_At - m_DataAt;
        if (from < m_DataSize) {
            const char* first = m_Data + from;
            const char* stop = m_Data + m_DataSize;
            // The next LF is searched once and remembered, so a file of CR
            // line ends is not searched to the window's end at every line;
            // the CR search stops at that LF.
            const std::size_t held = m_DataAt + m_DataSize;
            // m_NoLfBefore is an offset in the text, so it survives a move of the window. It
            // stands on the next LF or at the end of what was searched, and the search resumes
            // there after a Fill.
            std::size_t lf = std::max(m_NoLfBefore, m_At);
            if (lf < held && m_Data[lf - m_DataAt] != '\n') {
                const void* hit = std::memchr(m_Data + (lf - m_DataAt), '\n', held - lf);
                lf = hit ? m_DataAt + static_cast<std::size_t>(static_cast<const char*>(hit) - m_Data) : held;
            }
            m_NoLfBefore = lf;
            const char* end = m_Data + (lf - m_DataAt);
            if (const void* cr = std::memchr(first, '\r', static_cast<std::size_t>(end - first)))
                end = static_cast<const char*>(cr);
            // A CR last in the window may be followed by a LF not read yet.
            const bool decided = m_Complete || (end < stop && !(*end == '\r' && end + 1 == stop));
            if (decided) {
                // For ab, CR, LF, cd the length is 2 and next advances by 4; a last line with no
                // line end advances by its length alone.
                length = static_cast<std::size_t>(end - first);
                next = m_At + length;
                if (end < stop)
                    next += *end == '\r' && end + 1 < stop && end[1] == '\n' ? 2 : 1;
                return first;
            }
        } else if (m_Complete) {
            // A text that ends in a line end has no empty line after it.
            return nullptr;
        }
        Fill();
    }
}

bool TextLineReader::Next(std::string_view& line)
{
    std::size_t length = 0, next = 0;
    const char* first = LineAt(length, next);
    if (!first)
        return false;
    line = std::string_view(first, length);
    m_At = next;
    ++m_Line;
    return true;
}

void TextLineReader::SkipTo(std::size_t position)
{
    if (position > m_Size)
        position = m_Size;
    while (m_At < position) {
        std::size_t length = 0, next = 0;
        // Stops before the line that holds position, its end included. In ab, LF, cd, position 2
        // leaves m_At at 0, while 3 moves it to 3 and counts one line.
        if (!LineAt(length, next) || m_At + length >= position)
            break;
        m_At = next;
        ++m_Line;
    }
}

bool TextLineReader::NextBlock(std::string_view& block, std::size_t size)
{
    // size says how much to have at hand, not the most to return: the block runs to the last
    // usable line end held, or to the end of the text once m_Complete is true.
    size = std::max<std::size_t>(1, std::min(size, m_Size - m_At));
    if (!m_Whole && m_Capacity < size) {
        // A window of the block's size; what it holds moves along.
        std::unique_ptr<char[]> wider(new char[size]);
        const std::size_t skip = m_At - m_DataAt;
        const std::size_t keep = m_DataSize - skip;
        if (keep > 0)
            std::memcpy(wider.get(), m_Data + skip, keep);
        m_Window = std::move(wider);
        m_Capacity = size;
        m_Data = m_Window.get();
        m_DataAt = m_At;
        m_DataSize = keep;
    }
    for (;;) {
        const std::size_t from = m_At - m_DataAt;
        const std::size_t held = m_DataSize - from;
        if (held == 0 && m_Complete)
            return false;
        if (m_Complete || held >= size) {
            std::size_t take = held;
            if (!m_Complete) {
                // Up to the last line end whose end is known: a CR last in
                // the window may yet be followed by a LF.
                const char* first = m_Data + from;
                // With ab, LF, cd, CR held, the last CR is passed over and the cut falls after the
                // LF, at 3; cd and its CR stay for the next block.
                std::size_t cut = held;
                while (cut > 0 && first[cut - 1] != '\n' &&
                       (first[cut - 1] != '\r' || cut == held || first[cut] == '\n'))
                    --cut;
                if (cut == 0) {
                    Fill();  // one line longer than the window
                    continue;
                }
                take = cut;
            }
            block = std::string_view(m_Data + from, take);
            // m_Line is not advanced for the lines in a block.
            m_At += take;
            return true;
        }
        Fill();
    }
}

void TextLineReader::Rewind()
{
    m_At = 0;
    m_Line = 0;
    // Needed because a later offset would hide the line feeds before it.
    m_NoLfBefore = 0;
    // When it is 0 the bytes held still begin at the start and are used again, as for a pipe,
    // which cannot be read twice.
    if (m_DataAt != 0) {
        // The start of the file is no longer held: read it again.
        m_DataAt = 0;
        m_DataSize = 0;
        m_Complete = m_Size == 0;
    }
}

std::string_view TextLineReader::Text()
{
    if (!m_Whole) {
        // Filled aside, so a read that throws leaves the window and the read position usable.
        std::string all(m_Size, '\0');
        std::size_t loaded = 0;
        while (loaded < m_Size) {
            const long long n = m_File.ReadAt(loaded, all.data() + loaded, m_Size - loaded);
            if (n < 0)
                throw E_FileError(m_Name);
            if (n == 0)
                throw E_PrematureEOF(m_Name);
            loaded += static_cast<std::size_t>(n);
        }
        m_Own = std::move(all);
        m_Window.reset();
        m_Capacity = 0;
        m_Whole = true;
        m_Complete = true;
        m_Data = m_Own.data();
        // m_At is kept, so Next goes on where it was, now in the whole text.
        m_DataAt = 0;
        m_DataSize = m_Size;
    }
    return std::string_view(m_Own.data(), m_Own.size());
}

void TextLineReader::SkipBlanks(std::string_view& s)
{
    // Line ends are not blanks, so in a block the skip does not run into the next line.
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\v' || s[i] == '\f'))
        ++i;
    s.remove_prefix(i);
}

std::string_view TextLineReader::FirstToken(std::string_view s)
{
    SkipBlanks(s);
    std::size_t n = 0;
    while (n < s.size() && s[n] != ' ' && s[n] != '\t' && s[n] != '\v' && s[n] != '\f')
        ++n;
    return s.substr(0, n);
}

bool TextLineReader::ReadDouble(std::string_view& s, double& value)
{
    std::string_view t = s;
    SkipBlanks(t);
    bool negative = false;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    // from_chars takes a minus itself, so +-5 would otherwise pass.
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        return false;
    const char* first = t.data() + i;
    const char* last = t.data() + t.size();
    double v = 0.0;
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // scanf gives the infinity or the denormal that strtod gives.
        std::string copy(first, static_cast<std::size_t>(r.ptr - first));
        // The copy gives strtod a terminated string; 1e999 becomes infinity, and the sign is
        // applied afterwards.
        v = std::strtod(copy.c_str(), nullptr);
    } else if (r.ec != std::errc()) {
        return false;
    }
    value = negative ? -v : v;
    // Only success moves s: -2.5e3 x gives -2500 and leaves the blank and x.
    s = std::string_view(r.ptr, static_cast<std::size_t>(last - r.ptr));
    return true;
}

bool TextLineReader::ReadLong(std::string_view& s, long& value)
{
    std::string_view t = s;
    SkipBlanks(t);
    std::size_t i = 0;
    if (i < t.size() && t[i] == '+')
        ++i;
    const char* first = t.data() + i;
    const char* last = t.data() + t.size();
    long v = 0;
    auto r = std::from_chars(first, last, v);
    // A value too large for long fails too, unlike in ReadDouble, and leaves s and value as they
    // were.
    if (r.ec != std::errc())
        return false;
    value = v;
    s = std::string_view(r.ptr, static_cast<std::size_t>(last - r.ptr));
    return true;
}
