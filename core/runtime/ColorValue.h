#pragma once
// ColorValue: the 32-bit word carried by every coloured point. Bit 0 tells
// the mode: 0, the word is a float (scalar value, lowest mantissa bit forced
// to 0); 1, the upper 24 bits are a COLORREF (0x00BBGGRR) and bits 1 to 7 a
// value component (0 to 126, 127 for none).
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API ColorValue {
public:
    ColorValue() : m_Word(0) {}

    void SetValue(float value);
    float GetValueF() const;
    long GetType() const { return static_cast<long>(m_Word & 1u); }

    unsigned char GetValueComp127() const;
    void SetValueComp(unsigned char component);
    void SetRGBVal(unsigned char r, unsigned char g, unsigned char b, unsigned char component);

    void SetRGB(unsigned long colorref);
    void SetRGB(unsigned char r, unsigned char g, unsigned char b);
    void SetRGB(const unsigned char rgb[3]);
    void SetRGB(float r, float g, float b);
    void SetRGB(int r, int g, int b);

    unsigned long GetColorRef() const;
    long GetRGB(float& r, float& g, float& b) const;
    long GetRGB(long& r, long& g, long& b) const;
    long GetRGB(unsigned char& r, unsigned char& g, unsigned char& b) const;
    long GetRGB(unsigned char rgb[3]) const;

    unsigned char SetValueComp(float value, float min, float max);
    float GetValueComp(float min, float max) const;
    float GetValue(float min, float max) const;

    static void HSL_to_RGB(float h, float s, float l, float& r, float& g, float& b);
    static void RGB_to_HSL(float r, float g, float b, float& h, float& s, float& l);

private:
    uint32_t m_Word;
};
