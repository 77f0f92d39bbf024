/*
 * Holds how an aspect is set up, copied and compared, and the colour arithmetic around it. Copying
 * goes through one routine, which gives each aspect its own colour scale to delete. The colour
 * choosers measure distance between colour words on the 0 to 255 scale, against the view
 * background taken from the preferences at the time of the call, and store their choice through
 * SetColors. The random chooser also remembers its last colour for the whole process.
 */
#include "scene/document/DAspect.h"

#include <cmath>
#include <cstdint>

#include "core/runtime/Util1.h"
#include "scene/colorscale/ColorRef.h"
#include "scene/document/Preference.h"

namespace {

// The colour the previous SetRandomColor chose; one value for the process.
unsigned long g_PreviousRandom = 0;

int Channel(unsigned long color, int shift)
{
    return static_cast<int>((color >> shift) & 0xFF);
}

// The view background to keep away from: one colour, or two and their mean.
int BackgroundColors(unsigned long* list)
{
    int n = 0;
    // The caller's array must have room for three entries, since background types 1 and 2 fill all
    // of them.
    list[n++] = PrefGlobal.m_ColorBackground;
    if (PrefGlobal.m_BackgroundType == 1 || PrefGlobal.m_BackgroundType == 2) {
        list[n++] = PrefGlobal.m_ColorBackground2;
        list[n++] = DAspect::ColorAverage(PrefGlobal.m_ColorBackground, PrefGlobal.m_ColorBackground2);
    }
    return n;
}

// Folds the eight bytes of a fresh unique id into one value by summing them modulo 256. Dividing
// by 256 keeps the result below 1: a sum of 700 leaves 188, which gives about 0.734.
float RandomChannel()
{
    uint64_t id = 0;
    Util1::GetUniqueID(&id, nullptr, nullptr);
    unsigned int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += static_cast<unsigned int>((id >> (8 * i)) & 0xFF);
    return static_cast<float>(sum % 256) / 256.0f;
}

}  // namespace

// Starts as opaque red in the representation the preferences hold at that moment; a later change
// of the preference does not reach aspects already made. The negative deviation means that none is
// set, and DComp::SaveBinCommon tests for it.
DAspect::DAspect()
    : m_Red(1.0f),
      m_Green(0.0f),
      m_Blue(0.0f),
      m_Transparency(255),
      m_FrontSide(1),
      m_ArrowCount(0),
      m_Ambient(1.0f),
      m_Diffuse(1.0f),
      m_Specular(0.4f),
      m_Shininess(0.7f),
      m_Emission(0.0f),
      m_PointSize(1.0f),
      m_LineWidth(1.0f),
      m_Representation(static_cast<RepresentationType>(PrefGlobal.m_RepresType)),
      m_ColorScale(nullptr),
      m_StippleFactor(0),
      m_StipplePattern(0),
      m_NbStatic(0),
      m_NbMoving(0),
      m_ArrowPosition(0.0f),
      m_Deviation(-0.1f)
{
}

// Only the scale pointer is set here and CopyAspect fills the rest, so a member added to the
// struct has to be added there too, and to the comparison.
DAspect::DAspect(const DAspect& other) : m_ColorScale(nullptr)
{
    CopyAspect(other);
}

DAspect& DAspect::operator=(const DAspect& other)
{
    if (this != &other) {
        // The old scale has to go before CopyAspect overwrites the pointer. Clearing the pointer
        // in between keeps the destructor from deleting that scale again if the copy throws.
        VtnDeleteColorScale(m_ColorScale);
        m_ColorScale = nullptr;
        CopyAspect(other);
    }
    return *this;
}

DAspect::~DAspect()
{
    VtnDeleteColorScale(m_ColorScale);
}

void DAspect::CopyAspect(const DAspect& other)
{
    m_Red = other.m_Red;
    m_Green = other.m_Green;
    m_Blue = other.m_Blue;
    // Values of 10 or less are drawing marks of groups, never a real opacity.
    m_Transparency = other.m_Transparency > 10 ? other.m_Transparency : 255;
    m_FrontSide = other.m_FrontSide;
    m_ArrowCount = other.m_ArrowCount;
    m_Ambient = other.m_Ambient;
    m_Diffuse = other.m_Diffuse;
    m_Specular = other.m_Specular;
    m_Shininess = other.m_Shininess;
    m_Emission = other.m_Emission;
    m_PointSize = other.m_PointSize;
    m_LineWidth = other.m_LineWidth;
    m_Representation = other.m_Representation;
    m_StippleFactor = other.m_StippleFactor;
    m_StipplePattern = other.m_StipplePattern;
    m_NbStatic = other.m_NbStatic;
    m_NbMoving = other.m_NbMoving;
    m_ArrowPosition = other.m_ArrowPosition;
    m_Deviation = other.m_Deviation;
    m_ColorScale = other.m_ColorScale ? VtnCopyColorScale(other.m_ColorScale) : nullptr;
}

bool DAspect::operator==(const DAspect& o) const
{
    return m_Red == o.m_Red && m_Green == o.m_Green && m_Blue == o.m_Blue && m_Transparency == o.m_Transparency &&
           m_Ambient == o.m_Ambient && m_Diffuse == o.m_Diffuse && m_Specular == o.m_Specular &&
           m_Shininess == o.m_Shininess && m_Emission == o.m_Emission && m_PointSize == o.m_PointSize &&
           m_LineWidth == o.m_LineWidth && m_Representation == o.m_Representation && m_FrontSide == o.m_FrontSide &&
           m_StippleFactor == o.m_StippleFactor && m_StipplePattern == o.m_StipplePattern &&
           m_NbStatic == o.m_NbStatic && m_NbMoving == o.m_NbMoving && m_ArrowPosition == o.m_ArrowPosition &&
           m_ArrowCount == o.m_ArrowCount && m_Deviation == o.m_Deviation;
}

void (*DAspect::s_SetColorsHook)(unsigned long) = nullptr;

void DAspect::SetColorsGl(unsigned long color)
{
    if (s_SetColorsHook)
        s_SetColorsHook(color);
}

void DAspect::SetColors(unsigned long color)
{
    m_Red = static_cast<float>(Channel(color, 0)) / 255.0f;
    m_Green = static_cast<float>(Channel(color, 8)) / 255.0f;
    m_Blue = static_cast<float>(Channel(color, 16)) / 255.0f;
}

void DAspect::SetColors(float red, float green, float blue)
{
    m_Red = red;
    m_Green = green;
    m_Blue = blue;
}

void DAspect::SetRandomColor()
{
    unsigned long background[3];
    const int n = BackgroundColors(background);
    float c[3];
    for (;;) {
        float minimum = 2.0f, maximum = -1.0f, sum = 0.0f;
        for (float& v : c) {
            v = RandomChannel();
            minimum = std::fmin(minimum, v);
            maximum = std::fmax(maximum, v);
            sum += v;
        }
        // A zero minimum skips the ratio, which would divide by zero, and passes unless all three
        // channels are zero. For 0.4, 0.5, 0.5 the ratio is 1.25, so the draw is repeated.
        if ((minimum != 0.0f && maximum / minimum < 1.5f) || sum == 0.0f)
            continue;  // too grey, or black
        // Brings the sum of the channels into the range 1 to 2, which avoids very dark and very
        // pale colours: 0.1, 0.2, 0.2 add up to 0.5 and are doubled to 0.2, 0.4, 0.4.
        const float scale = sum < 1.0f ? 1.0f / sum : sum > 2.0f ? 2.0f / sum : 1.0f;
        for (float& v : c)
            v = std::fmin(v * scale, 1.0f);
        const unsigned long candidate = ConvertRGB2ColorRef(c[0], c[1], c[2]);
        float nearest = 1e30f;
        for (int i = 0; i < n; ++i)
            nearest = std::fmin(nearest, ColorDistance(candidate, background[i]));
        // The previous colour starts as 0, so the first colour drawn must also lie at least 100
        // away from black.
        nearest = std::fmin(nearest, ColorDistance(candidate, g_PreviousRandom));
        if (nearest >= 100.0f) {
            g_PreviousRandom = candidate;
            break;
        }
    }
    SetColors(c[0], c[1], c[2]);
}

unsigned long DAspect::SetBestColor(unsigned long* candidates, unsigned short count, unsigned long* avoid,
                                    unsigned short avoidCount)
{
    if (!candidates || count == 0)
        return 0;
    unsigned long background[3];
    const int n = BackgroundColors(background);
    unsigned long best = candidates[0];
    float bestDistance = -1.0f;
    for (unsigned short i = 0; i < count; ++i) {
        float nearest = 1e30f;
        for (int j = 0; j < n; ++j)
            nearest = std::fmin(nearest, ColorDistance(candidates[i], background[j]));
        for (unsigned short j = 0; avoid && j < avoidCount; ++j)
            nearest = std::fmin(nearest, ColorDistance(candidates[i], avoid[j]));
        // Each candidate is rated by the nearest colour it must avoid, and the highest rating
        // wins: distances of 50 and 200 lose to 120 and 130. Starting at -1 lets the first
        // candidate in even at distance 0, and a tie keeps the earlier one.
        if (nearest > bestDistance) {
            bestDistance = nearest;
            best = candidates[i];
        }
    }
    SetColors(best);
    return best;
}

unsigned long DAspect::ConvertRGB2ColorRef(float red, float green, float blue)
{
    // Truncation toward zero, then the low 8 bits: a channel above 1 wraps.
    const auto byte = [](float v) { return static_cast<unsigned long>(static_cast<int64_t>(v * 255.0f)) & 0xFF; };
    // For example, 0.5 gives 127, and 1.01 gives 257, of which 1 is left.
    return byte(red) | (byte(green) << 8) | (byte(blue) << 16);
}

void DAspect::ConvertColorRef2RGB(float& red, float& green, float& blue, unsigned long color)
{
    red = static_cast<float>(Channel(color, 0)) / 255.0f;
    green = static_cast<float>(Channel(color, 8)) / 255.0f;
    blue = static_cast<float>(Channel(color, 16)) / 255.0f;
}

unsigned long DAspect::ColorReverse(unsigned long color)
{
    return static_cast<unsigned long>((255 - Channel(color, 0)) | ((255 - Channel(color, 8)) << 8) |
                                      ((255 - Channel(color, 16)) << 16));
}

unsigned long DAspect::ColorAverage(unsigned long a, unsigned long b)
{
    // The leading :: reaches the free function; without it the call would find this member and
    // recurse without end.
    return ::ColorAverage(static_cast<COLORREF>(a), static_cast<COLORREF>(b));
}

// Runs from 0 to about 441.7, the distance between black and white; the limit of 100 in
// SetRandomColor is on this scale.
float DAspect::ColorDistance(unsigned long a, unsigned long b)
{
    const int dr = Channel(a, 0) - Channel(b, 0);
    const int dg = Channel(a, 8) - Channel(b, 8);
    const int db = Channel(a, 16) - Channel(b, 16);
    return std::sqrt(static_cast<float>(dr * dr + dg * dg + db * db));
}
