#pragma once
// Numbers as the dialogs show and read them in edit boxes: a float with 6
// significant digits and a double with 15, printed "%.*g" without the leading
// zeros of the exponent; integers and reals parsed strictly (blanks around
// the number allowed, nothing else).
#include <string>

class VtnUiNumberText {
public:
    static constexpr int kFloatDigits = 6;
    static constexpr int kDoubleDigits = 15;

    static std::string FormatReal(double value, int digits);
    static std::string FormatInt(long long value);

    // False when the text is not a whole number within [min, max] of the type
    // (a value that does not fit is not a number either).
    static bool ParseInt(const std::string& text, long long& value, long long min, long long max);
    // Unsigned: a leading minus sign is refused.
    static bool ParseUnsigned(const std::string& text, unsigned long long& value, unsigned long long max);
    // Reads at most the first 32 characters, as the edit exchange does.
    static bool ParseReal(const std::string& text, double& value);

    // Length of UTF-8 text counted in UTF-16 units, the unit of text limits.
    static size_t Utf16Length(const std::string& utf8);
};
