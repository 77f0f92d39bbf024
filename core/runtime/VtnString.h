#pragma once
// VtnString: the text type passed between the libraries. It holds the same
// text twice, as narrow Latin-1 bytes and as UTF-16 units, so that either
// form can be handed on without converting it. Each buffer has its own
// ownership flag: a caller may lend a buffer that must outlive the string.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API VtnString {
public:
    // Public so that callers can hand either form on directly.
    char* m_Char;          // NUL-terminated Latin-1 text, or null
    char16_t* m_Wide;      // NUL-terminated UTF-16 text, or null
    uint8_t m_OwnsChar;    // 1 when m_Char was allocated here and is freed here
    uint8_t m_OwnsWide;    // 1 when m_Wide was allocated here and is freed here

    // The empty text (an owned empty buffer in both forms).
    VtnString();
    // flag 0: two null buffers; any other flag: the empty text.
    explicit VtnString(int flag);
    // copy 0 borrows the caller's buffer; the other form is always built.
    VtnString(const char* text, long copy = 1);
    VtnString(const char16_t* text, long copy = 1);
    VtnString(const VtnString& other);
    VtnString& operator=(const VtnString& other);
    ~VtnString();

    // Objects made with new come from the size-class pools.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    void Clear();
    static void Swap(VtnString& a, VtnString& b);

    VtnString& CharToWide(const char* text, long copy);
    char* WideToChar(const char16_t* text, long copy);
    // With both texts given they are taken as they are and must match.
    void SetString(const char* text, long copyChar, const char16_t* wide, long copyWide);

    bool operator==(const VtnString& other) const;
    // 1 when some unit is above 255, i.e. the narrow form has lost characters.
    long NeedWide() const;
    // Index in UTF-16 units of the last occurrence, -1 when absent.
    long ReverseFind(long character) const;
    VtnString Mid(long start) const;
    VtnString Mid(long start, long count) const;

    VtnString operator+(const VtnString& other) const;
    VtnString operator+(const char16_t* text) const;
    VtnString operator+(const char* text) const;
    VtnString& operator+=(const VtnString& other);
    VtnString& operator+=(const char16_t* text);
    VtnString& operator+=(const char* text);

    // UTF-8 form of the wide text, for paths and names handed to the
    // operating system; unpaired surrogates become U+FFFD.
    std::string ToUtf8() const;
    // Wide text decoded from UTF-8 (invalid bytes become U+FFFD), narrow
    // form by narrowing; a null pointer gives two null buffers.
    static VtnString FromUtf8(const char* text);
    // One code point appended to out in UTF-8.
    static void AppendUtf8(std::string& out, char32_t cp);
    // Number of units before the terminator; 0 for a null pointer.
    static std::size_t Length(const char16_t* text);

    // Conversions and bounded copies on plain arrays; they allocate nothing.
    static char16_t* CharToWide(char16_t* destination, const char* source);
    // The same, under the name the cloud code's callers use inside
    // expressions; the buffer must hold the text's length plus one units.
    static char16_t* CharToWideInto(char16_t* buffer, const char* text) { return CharToWide(buffer, text); }
    static char16_t* CharToWide_s(char16_t* destination, unsigned long size, const char* source);
    static char* WideToChar(char* destination, const char16_t* source);
    static char* WideToChar_s(char* destination, unsigned long size, const char16_t* source);
    static char* Strcpy_s(char* destination, unsigned long size, const char* source);
    static char16_t* Strcpy_s(char16_t* destination, unsigned long size, const char16_t* source);
    // strncpy rules: the rest is filled with NULs, no terminator when the
    // source has n or more characters.
    static char* Strncpy(char* destination, const char16_t* source, unsigned int n);
    static char16_t* Strncpy(char16_t* destination, const char* source, unsigned int n);
};
