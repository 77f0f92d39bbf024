/*
 * Keeps one text in a narrow and a wide buffer, and passes newly built buffers through Install,
 * which frees what the string owned before. Members build both buffers first and hand them over
 * together; if the second allocation throws, the first is freed and the string is unchanged. Mid
 * and FromUtf8 share FromWide, while the += operators build a temporary and swap it in. The static
 * conversions write to the caller's arrays through two shared templates.
 */
#include "core/runtime/VtnString.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/runtime/BlockPool.h"
#include "core/runtime/E_Exception.h"

namespace {

// Latin-1 keeps units below 256; anything else has no byte of its own.
inline char NarrowUnit(char16_t u)
{
    // U+00E9 becomes byte 0xE9, while U+20AC becomes a dot. One unit gives one byte in either
    // case.
    return u < 256 ? static_cast<char>(static_cast<unsigned char>(u)) : '.';
}

inline char16_t WidenByte(char c)
{
    // The cast to unsigned char has to come first: where char is signed, byte 0xE9 would otherwise
    // be sign-extended to 0xFFE9 instead of giving 0x00E9.
    return static_cast<char16_t>(static_cast<unsigned char>(c));
}

// Copies at most size - 1 characters of source, each converted, then the
// terminator (nothing at all when size is 0); a null source is empty text.
template <typename To, typename From, typename Convert>
To* CopyConverted(To* destination, unsigned long size, const From* source, Convert convert)
{
    if (size == 0)
        return destination;
    unsigned long i = 0;
    // Comparing i + 1 with size keeps the last slot for the terminator: with size 4 and a text of
    // five characters, three are copied and index 3 gets the NUL.
    for (; i + 1 < size && source != nullptr && source[i] != 0; ++i)
        destination[i] = convert(source[i]);
    destination[i] = 0;
    return destination;
}

// The strncpy rules: n characters converted up to the terminator, the rest
// filled with NULs, no terminator when the text has n or more characters.
template <typename To, typename From, typename Convert>
To* PaddedConverted(To* destination, unsigned int n, const From* source, Convert convert)
{
    unsigned int i = 0;
    for (; i < n && source != nullptr && source[i] != 0; ++i)
        destination[i] = convert(source[i]);
    // With n = 5 and a text of two characters, the loop above stops at i = 2 and this one zeroes
    // indexes 2 to 4. With n = 2 nothing is left to fill, so the result has no terminator.
    for (; i < n; ++i)
        destination[i] = 0;
    return destination;
}

// The memory is uninitialised and has room for length characters plus a terminator, which the
// caller must write. It comes from malloc, so it has to be released with std::free, as Install and
// Clear do.
template <typename T>
T* AllocText(std::size_t length)
{
    T* p = static_cast<T*>(std::malloc((length + 1) * sizeof(T)));
    if (p == nullptr)
        throw E_NotEnoughMemory();
    return p;
}

char* CopyChar(const char* text, std::size_t length)
{
    char* p = AllocText<char>(length);
    std::memcpy(p, text, length);
    p[length] = 0;
    return p;
}

// The length counts UTF-16 units, hence the multiplication for memcpy. The text need not end at
// that length, because Mid passes a part of a longer text here through FromWide; the terminator is
// added to the copy.
char16_t* CopyWide(const char16_t* text, std::size_t length)
{
    char16_t* p = AllocText<char16_t>(length);
    std::memcpy(p, text, length * sizeof(char16_t));
    p[length] = 0;
    return p;
}

// Loses nothing: each byte becomes one unit of the same value, so both forms have the same length.
char16_t* Widen(const char* text, std::size_t length)
{
    char16_t* p = AllocText<char16_t>(length);
    for (std::size_t i = 0; i < length; ++i)
        p[i] = WidenByte(text[i]);
    p[length] = 0;
    return p;
}

// Works unit by unit, so a surrogate pair becomes two dots and an index into one form also fits
// the other.
char* Narrow(const char16_t* text, std::size_t length)
{
    char* p = AllocText<char>(length);
    for (std::size_t i = 0; i < length; ++i)
        p[i] = NarrowUnit(text[i]);
    p[length] = 0;
    return p;
}

// Replaces the buffers of s. The new buffers are made before the old ones
// are released, so a failed allocation leaves the string as it was, and a
// text taken from the string's own buffer is never read after being freed.
// A buffer that the string owns and is told to borrow stays owned: freeing
// it would leave the string pointing at freed memory.
void Install(VtnString& s, char* c, uint8_t ownC, char16_t* w, uint8_t ownW)
{
    if (s.m_OwnsChar && s.m_Char != nullptr) {
        if (s.m_Char == c)
            ownC = 1;
        else
            std::free(s.m_Char);
    }
    if (s.m_OwnsWide && s.m_Wide != nullptr) {
        if (s.m_Wide == w)
            ownW = 1;
        else
            std::free(s.m_Wide);
    }
    s.m_Char = c;
    // A null pointer gets flag 0 whatever was passed, so the assignment operator can pass 1 for
    // both buffers even when its source lacks one of the forms.
    s.m_OwnsChar = c != nullptr ? ownC : 0;
    s.m_Wide = w;
    s.m_OwnsWide = w != nullptr ? ownW : 0;
}

// Builds the owned string made from a wide text (narrow form by narrowing).
VtnString FromWide(const char16_t* text, std::size_t length)
{
    VtnString r(0);
    char16_t* w = CopyWide(text, length);
    char* c;
    // No string owns the wide copy yet, so it must be freed by hand when narrowing runs out of
    // memory.
    try {
        c = Narrow(text, length);
    } catch (...) {
        std::free(w);
        throw;
    }
    Install(r, c, 1, w, 1);
    return r;
}

// An absent narrow form counts as zero characters when strings are joined; strlen itself must not
// be given a null pointer.
inline std::size_t CharLength(const char* text)
{
    return text != nullptr ? std::strlen(text) : 0;
}


}  // namespace

VtnString::VtnString() : VtnString(1) {}

VtnString::VtnString(int flag) : m_Char(nullptr), m_Wide(nullptr), m_OwnsChar(0), m_OwnsWide(0)
{
    // Even the empty text allocates two buffers, so the default constructor can throw
    // E_NotEnoughMemory. Flag 0 allocates nothing, which suits results that Install fills later.
    if (flag != 0)
        CharToWide("", 1);
}

// The members are nulled before CharToWide runs because Install reads the old pointers and
// ownership flags, and would free garbage if they were not set.
VtnString::VtnString(const char* text, long copy)
    : m_Char(nullptr), m_Wide(nullptr), m_OwnsChar(0), m_OwnsWide(0)
{
    if (text != nullptr)
        CharToWide(text, copy);
}

VtnString::VtnString(const char16_t* text, long copy)
    : m_Char(nullptr), m_Wide(nullptr), m_OwnsChar(0), m_OwnsWide(0)
{
    if (text != nullptr)
        WideToChar(text, copy);
}

VtnString::VtnString(const VtnString& other)
    : m_Char(nullptr), m_Wide(nullptr), m_OwnsChar(0), m_OwnsWide(0)
{
    *this = other;
}

// Copies each form as it is instead of deriving one from the other, so a pair given to SetString
// is kept. The result owns its buffers even where the source borrowed them, and a null form stays
// null.
VtnString& VtnString::operator=(const VtnString& other)
{
    if (this == &other)
        return *this;
    char* c = other.m_Char != nullptr ? CopyChar(other.m_Char, std::strlen(other.m_Char)) : nullptr;
    char16_t* w = nullptr;
    try {
        if (other.m_Wide != nullptr)
            w = CopyWide(other.m_Wide, Length(other.m_Wide));
    } catch (...) {
        std::free(c);
        throw;
    }
    Install(*this, c, 1, w, 1);
    return *this;
}

VtnString::~VtnString()
{
    Clear();
}

// Covers the object itself; its text buffers still come from malloc.
void* VtnString::operator new(std::size_t size)
{
    return BlockPoolAlloc(static_cast<unsigned int>(size));
}

// The sized form is declared because BlockPoolFree takes the block's size along with the pointer.
void VtnString::operator delete(void* p, std::size_t size)
{
    BlockPoolFree(static_cast<unsigned int>(size), p);
}

// Frees and nulls just the buffers the string owns. A borrowed pointer stays in place, since its
// memory belongs to the lender. Resetting the flags makes a second call do nothing.
void VtnString::Clear()
{
    if (m_OwnsChar) {
        std::free(m_Char);
        m_Char = nullptr;
        m_OwnsChar = 0;
    }
    if (m_OwnsWide) {
        std::free(m_Wide);
        m_Wide = nullptr;
        m_OwnsWide = 0;
    }
}

// Pointers and flags must move together, as each flag describes its buffer. Nothing is allocated,
// so the exchange cannot fail, which the += operators rely on.
void VtnString::Swap(VtnString& a, VtnString& b)
{
    std::swap(a.m_Char, b.m_Char);
    std::swap(a.m_Wide, b.m_Wide);
    std::swap(a.m_OwnsChar, b.m_OwnsChar);
    std::swap(a.m_OwnsWide, b.m_OwnsWide);
}

VtnString& VtnString::CharToWide(const char* text, long copy)
{
    // Null drops the present text and leaves both forms null, which operator== tells apart from
    // the empty text.
    if (text == nullptr) {
        Install(*this, nullptr, 0, nullptr, 0);
        return *this;
    }
    const std::size_t length = std::strlen(text);
    // The text is read in full before Install frees anything, so it may point into this string's
    // own narrow buffer.
    char16_t* w = Widen(text, length);
    // The const is cast away just to store a borrowed pointer; nothing in this method writes
    // through it.
    char* c = const_cast<char*>(text);
    if (copy != 0) {
        try {
            c = CopyChar(text, length);
        } catch (...) {
            std::free(w);
            throw;
        }
    }
    Install(*this, c, copy != 0 ? 1 : 0, w, 1);
    return *this;
}

// The counterpart of CharToWide: the wide text is the source and the narrow form is derived and
// owned. The returned pointer still belongs to the string and must not be freed by the caller.
char* VtnString::WideToChar(const char16_t* text, long copy)
{
    if (text == nullptr) {
        Install(*this, nullptr, 0, nullptr, 0);
        return nullptr;
    }
    const std::size_t length = Length(text);
    char* c = Narrow(text, length);
    char16_t* w = const_cast<char16_t*>(text);
    if (copy != 0) {
        try {
            w = CopyWide(text, length);
        } catch (...) {
            std::free(c);
            throw;
        }
    }
    Install(*this, c, 1, w, copy != 0 ? 1 : 0);
    return m_Char;
}

void VtnString::SetString(const char* text, long copyChar, const char16_t* wide, long copyWide)
{
    // With one text missing, its form is derived from the other, and the copy flag of the missing
    // text is ignored.
    if (text == nullptr || wide == nullptr) {
        if (text != nullptr)
            CharToWide(text, copyChar);
        else
            WideToChar(wide, copyWide);  // also the case of no text at all
        return;
    }
    // The two flags act separately, so one form can be borrowed while the other is owned.
    char* c = copyChar != 0 ? CopyChar(text, std::strlen(text)) : const_cast<char*>(text);
    char16_t* w = const_cast<char16_t*>(wide);
    if (copyWide != 0) {
        try {
            w = CopyWide(wide, Length(wide));
        } catch (...) {
            // Without copying, c is the caller's own buffer and must not be freed here.
            if (copyChar != 0)
                std::free(c);
            throw;
        }
    }
    Install(*this, c, copyChar != 0 ? 1 : 0, w, copyWide != 0 ? 1 : 0);
}

bool VtnString::operator==(const VtnString& other) const
{
    if ((m_Char == nullptr) != (other.m_Char == nullptr))
        return false;
    if ((m_Wide == nullptr) != (other.m_Wide == nullptr))
        return false;
    if (m_Char != nullptr && std::strcmp(m_Char, other.m_Char) != 0)
        return false;
    // Equal narrow forms do not settle it: U+4E00 and U+4E8C both narrow to a dot and differ only
    // here.
    if (m_Wide != nullptr) {
        const char16_t* a = m_Wide;
        const char16_t* b = other.m_Wide;
        // Testing a for the terminator is enough: if b ends first, the units differ and the loop
        // stops.
        while (*a != 0 && *a == *b) {
            ++a;
            ++b;
        }
        if (*a != *b)
            return false;
    }
    return true;
}

long VtnString::NeedWide() const
{
    if (m_Wide == nullptr)
        return 0;
    for (const char16_t* p = m_Wide; *p != 0; ++p)
        if (*p > 255)
            return 1;
    return 0;
}

long VtnString::ReverseFind(long character) const
{
    if (m_Wide == nullptr)
        return -1;
    // Scans forward and overwrites the result at each match, so the last one remains: looking for
    // a dot in "a.b.c" sets 1 and then 3. Searching for 0 gives -1, because the terminator ends
    // the scan.
    long found = -1;
    for (long i = 0; m_Wide[i] != 0; ++i)
        if (static_cast<long>(m_Wide[i]) == character)
            found = i;
    return found;
}

VtnString VtnString::Mid(long start) const
{
    if (m_Wide == nullptr || start < 0)
        return VtnString();
    const std::size_t length = Length(m_Wide);
    // Negative starts were turned away above, so the cast cannot produce a huge value. A start
    // equal to the length passes and gives the empty text.
    if (length < static_cast<std::size_t>(start))
        return VtnString();
    return FromWide(m_Wide + start, length - start);
}

VtnString VtnString::Mid(long start, long count) const
{
    if (m_Wide == nullptr || count <= 0 || start < 0)
        return VtnString();
    const std::size_t length = Length(m_Wide);
    if (length < static_cast<std::size_t>(start))
        return VtnString();
    // A count past the end is cut to what is left: "abcdef" with start 4 and count 10 gives n = 2.
    // Positions are UTF-16 units, as in ReverseFind.
    std::size_t n = length - start;
    if (static_cast<std::size_t>(count) < n)
        n = static_cast<std::size_t>(count);
    return FromWide(m_Wide + start, n);
}

VtnString VtnString::operator+(const VtnString& other) const
{
    // Each form is joined on its own so that neither loses characters.
    const std::size_t c1 = CharLength(m_Char), c2 = CharLength(other.m_Char);
    const std::size_t w1 = Length(m_Wide), w2 = Length(other.m_Wide);
    VtnString r(0);
    char* c = AllocText<char>(c1 + c2);
    // The empty literal replaces a null form because memcpy must not be given a null pointer, even
    // for zero bytes.
    std::memcpy(c, m_Char != nullptr ? m_Char : "", c1);
    std::memcpy(c + c1, other.m_Char != nullptr ? other.m_Char : "", c2);
    c[c1 + c2] = 0;
    char16_t* w;
    try {
        w = AllocText<char16_t>(w1 + w2);
    } catch (...) {
        std::free(c);
        throw;
    }
    if (w1 != 0)
        std::memcpy(w, m_Wide, w1 * sizeof(char16_t));
    if (w2 != 0)
        std::memcpy(w + w1, other.m_Wide, w2 * sizeof(char16_t));
    w[w1 + w2] = 0;
    // Both buffers exist whatever the operands held, so joining two strings whose forms are null
    // gives the empty text.
    Install(r, c, 1, w, 1);
    return r;
}

VtnString VtnString::operator+(const char16_t* text) const
{
    if (text == nullptr)
        return *this;
    const std::size_t w1 = Length(m_Wide), w2 = Length(text);
    char16_t* joined = AllocText<char16_t>(w1 + w2);
    if (w1 != 0)
        std::memcpy(joined, m_Wide, w1 * sizeof(char16_t));
    // Copying w2 + 1 units brings the terminator along, so none has to be written afterwards.
    std::memcpy(joined + w1, text, (w2 + 1) * sizeof(char16_t));
    VtnString r(0);
    // WideToChar is told to copy, so the joined buffer remains scratch memory of this method and
    // is freed on both paths.
    try {
        r.WideToChar(joined, 1);
    } catch (...) {
        std::free(joined);
        throw;
    }
    std::free(joined);
    return r;
}

VtnString VtnString::operator+(const char* text) const
{
    if (text == nullptr)
        return *this;
    const std::size_t c1 = CharLength(m_Char), c2 = std::strlen(text);
    char* joined = AllocText<char>(c1 + c2);
    std::memcpy(joined, m_Char != nullptr ? m_Char : "", c1);
    // The extra byte is the terminator of the appended text.
    std::memcpy(joined + c1, text, c2 + 1);
    VtnString r(0);
    try {
        r.CharToWide(joined, 1);
    } catch (...) {
        std::free(joined);
        throw;
    }
    std::free(joined);
    return r;
}

VtnString& VtnString::operator+=(const VtnString& other)
{
    // The sum is complete before this string changes, so a failed allocation leaves it alone and s
    // += s works. After the swap, the old buffers are released with the temporary.
    VtnString joined = *this + other;
    Swap(*this, joined);
    return *this;
}

VtnString& VtnString::operator+=(const char16_t* text)
{
    VtnString joined = *this + text;
    Swap(*this, joined);
    return *this;
}

VtnString& VtnString::operator+=(const char* text)
{
    VtnString joined = *this + text;
    Swap(*this, joined);
    return *this;
}

std::string VtnString::ToUtf8() const
{
    std::string out;
    // Without a wide form the Latin-1 bytes serve directly as code points, as Latin-1 equals the
    // first 256 of them: byte 0xE9 comes out as 0xC3 0xA9.
    if (m_Wide == nullptr) {
        for (const char* p = m_Char; p != nullptr && *p != 0; ++p)
            VtnString::AppendUtf8(out, static_cast<unsigned char>(*p));
        return out;
    }
    for (const char16_t* p = m_Wide; *p != 0; ++p) {
        char32_t cp = *p;
        // Reading p[1] stays inside the text: *p is not the terminator, so p[1] is at worst the
        // terminator, which is no low surrogate.
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            // For 0xD83D 0xDE00 this gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of p
            // skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        VtnString::AppendUtf8(out, cp);
    }
    return out;
}

VtnString VtnString::FromUtf8(const char* text)
{
    if (text == nullptr)
        return VtnString(0);
    std::u16string wide;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const unsigned char b = *p;
        int extra;
        char32_t cp, least;
        // The top bits of the first byte tell how many continuation bytes follow, and least is the
        // smallest code point that needs that many. The bytes 0xC0 0x80 decode to 0, which is
        // below 0x80, and are refused as overlong.
        if (b < 0x80) {
            extra = 0, cp = b, least = 0;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, least = 0x10000;
        } else {
            wide += u'\xFFFD';
            ++p;
            continue;
        }
        int i = 1;
        // The terminator fails the continuation test, so a sequence cut off by the end of the text
        // is not read past its NUL.
        for (; i <= extra && (p[i] & 0xC0) == 0x80; ++i)
            cp = (cp << 6) | (p[i] & 0x3F);
        // Truncated, overlong, surrogate or out-of-range sequences are
        // replaced one byte at a time.
        if (i <= extra || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            wide += u'\xFFFD';
            // Advancing by one byte, not by the whole expected sequence, keeps a valid character
            // that follows: 0xC3 0x41 gives U+FFFD and then "A".
            ++p;
            continue;
        }
        p += extra + 1;
        if (cp >= 0x10000) {
            // For 0x1F600 the remainder is 0xF600: its upper bits, 0x3D, give 0xD83D and its low
            // ten bits, 0x200, give 0xDE00.
            cp -= 0x10000;
            wide += static_cast<char16_t>(0xD800 + (cp >> 10));
            wide += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            wide += static_cast<char16_t>(cp);
        }
    }
    return FromWide(wide.c_str(), wide.size());
}

std::size_t VtnString::Length(const char16_t* text)
{
    std::size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            ++n;
    return n;
}

char16_t* VtnString::CharToWide(char16_t* destination, const char* source)
{
    // The size ~0ul stands for no limit, so the caller must provide room for the whole text and
    // its terminator.
    return CopyConverted(destination, ~0ul, source, WidenByte);
}

char16_t* VtnString::CharToWide_s(char16_t* destination, unsigned long size, const char* source)
{
    return CopyConverted(destination, size, source, WidenByte);
}

char* VtnString::WideToChar(char* destination, const char16_t* source)
{
    return CopyConverted(destination, ~0ul, source, NarrowUnit);
}

char* VtnString::WideToChar_s(char* destination, unsigned long size, const char16_t* source)
{
    return CopyConverted(destination, size, source, NarrowUnit);
}

char* VtnString::Strcpy_s(char* destination, unsigned long size, const char* source)
{
    // Text that does not fit is cut without any error being reported; the identity lambda turns
    // the shared template into a plain copy.
    return CopyConverted(destination, size, source, [](char c) { return c; });
}

char16_t* VtnString::Strcpy_s(char16_t* destination, unsigned long size, const char16_t* source)
{
    return CopyConverted(destination, size, source, [](char16_t u) { return u; });
}

char* VtnString::Strncpy(char* destination, const char16_t* source, unsigned int n)
{
    return PaddedConverted(destination, n, source, NarrowUnit);
}

char16_t* VtnString::Strncpy(char16_t* destination, const char* source, unsigned int n)
{
    // Here n counts char16_t units of the destination, not bytes.
    return PaddedConverted(destination, n, source, WidenByte);
}

// Picks one to four bytes by range without checking the value, so callers must filter surrogates
// and values above 0x10FFFF first.
void VtnString::AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC takes this branch: 0x20AC >> 12 is 2, giving 0xE2, and the two lower groups of
        // six bits give 0x82 and 0xAC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
