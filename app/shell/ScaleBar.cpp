/*
 * Picks a round bar length for a view and formats it as text.
 */
#include "app/shell/ScaleBar.h"

#include <cmath>
#include <cstdio>

double ScaleBar::Length(double v)
{
    if (!(v > 0) || !std::isfinite(v))
        return 0;
    double b = 1;
    for (int i = 0; i < 100 && v / b > 10; ++i)
        b *= 10;
    for (int i = 0; i < 100 && v / b < 1; ++i)
        b /= 10;
    // For 37, b is 10 and d is 3.7; the first limit not below it is 4, whose step 3 gives 30.
    const double d = v / b;
    static const double kLimits[] = {1.2, 1.5, 2, 3, 4, 5, 8};
    static const double kSteps[] = {1, 1.2, 1.5, 2, 3, 4, 5};
    for (int i = 0; i < 7; ++i)
        if (d <= kLimits[i])
            return kSteps[i] * b;
    return 8 * b;
}

std::string ScaleBar::Label(double length)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", length);
    std::string s = text;
    for (const char* pattern : {"e-0", "e+0"}) {
        // Repeats until no zero follows the sign, so "1e+06" becomes "1e+6".
        for (size_t at; (at = s.find(pattern)) != std::string::npos;)
            s.erase(at + 2, 1);
    }
    return s;
}
