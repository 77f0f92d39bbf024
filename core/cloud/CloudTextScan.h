#pragma once
// CloudTextScan: the number scanning shared by the text point readers.
//
// Two readings of a line exist. The column readers walk the line and take a
// number wherever a "+", "-", "." or digit starts one; the number runs over
// "+", "-", ".", digits, "E" and "e", and everything between numbers is
// skipped, so "1,2;3" and "x=1 y=2 z=3" both give three numbers. The
// leading reading first turns every character that cannot belong to a
// number into a blank and then takes numbers one after the other from the
// start, stopping at the first text that does not convert (as a formatted
// scan of "%lf %lf ..." would).
#include <cstddef>
#include <string>
#include <string_view>

#include "core/runtime/VtnString.h"

class TextLineReader;

class CloudTextScan {
public:
    CloudTextScan() = delete;

    static bool IsNumberStart(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }
    static bool IsNumberChar(char c) { return IsNumberStart(c) || c == 'E' || c == 'e'; }

    // The numbers of the column reading: the count of numbers in the line;
    // the first max of them (their text) go to tokens.
    static long Tokens(std::string_view line, std::string_view* tokens, long max);
    // The same, converted to doubles.
    static long Numbers(std::string_view line, double* values, long max);
    // Conversions of a token as the C library's atof and atoi read the text
    // at its start: the longest prefix that forms a number, 0 when none.
    static double ToDouble(std::string_view token);
    static long ToLong(std::string_view token);

    // The leading reading: how many numbers converted (at most max).
    static long Leading(std::string_view line, double* values, long max);

    // Whether the start of the text (up to 999 lines) holds a byte no text
    // file holds: a zero or a control character other than the white space
    // ones (and the end-of-file mark some systems append). The reader is
    // rewound. A binary file taken for text (a binary PLY chosen as an ASCII
    // file) would otherwise give the numbers its bytes happen to spell.
    static bool LooksBinary(TextLineReader& text);
    // E_UnknownFormat with the path when the text looks binary.
    static void RefuseBinary(TextLineReader& text, const VtnString& path);
    static bool IsBinaryByte(unsigned char c)
    {
        return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f' && c != 0x1A;
    }

    // The file name shown in progress titles: the text after the last
    // separator of the path.
    static std::string FileTitle(const VtnString& path);
};
