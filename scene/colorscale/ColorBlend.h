#pragma once
// ColorBlend: the colour between two pegs of a scale. Each blend mode takes
// the colour a at the lower bound lo and the colour b at the upper bound hi
// (bounds are relative positions, lo <= x <= hi) and gives the colour at x:
//   0 linear RGB from a to b          5 HSL, hue increasing
//   1 always a                        6 HSL, hue decreasing
//   2 the mean of a and b             7 HSL, the shorter way round the hue circle
//   3 always b                        8 HSL, the longer way (equal hues: a full turn)
//   4 cosine-eased RGB from a to b    9 linear RGB from b to a
// Any other mode blends as 0. Channels are truncated, in single precision.
#include "scene/VtnDCompApi.h"
#include "scene/colorscale/ColorRef.h"

class VTNDCOMP_API ColorBlend {
public:
    enum { ModeCount = 10 };

    // Two colours made ready for one mode: what depends on the colours only
    // (channels, hue, saturation and lightness, the way round the circle) is
    // worked out once for all the positions blended between them.
    struct Pair {
        int mode;
        COLORREF a, b;
        float ra, ga, ba;   // channels of a
        float rb, gb, bb;   // channels of b
        float from, to;     // hue path of the HSL modes
        float sa, la, sb, lb;
    };

    static COLORREF Blend(int mode, COLORREF a, COLORREF b, float x, float lo, float hi);
    static Pair Prepare(int mode, COLORREF a, COLORREF b);
    // The same colour as Blend with the pair's mode and colours.
    static COLORREF Eval(const Pair& pair, float x, float lo, float hi);
};
