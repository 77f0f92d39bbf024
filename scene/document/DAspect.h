#pragma once
// DAspect: the rendering aspect of a display component (colour, material,
// sizes, representation, optional colour scale, per-kind drawing values),
// and the colour functions of the scene: COLORREF words (0x00BBGGRR) to and
// from three floats, distances, and colours that stand out from the view
// background. Every component is an aspect; the program also keeps
// free-standing aspects (dialog copies, undo records).
#include <cstdint>
#include <cstdio>

#include "scene/VtnDCompApi.h"

class ColorGradient;

enum RepresentationType : int32_t {
    REPR_SMOOTH = 0,
    REPR_FLAT = 1,
    REPR_WIRE = 2,
    REPR_SMOOTH_WIRE = 3,
    REPR_FLAT_WIRE = 4,
    REPR_SMOOTH_ROTATION_WIRE = 5,
    REPR_FLAT_ROTATION_WIRE = 6,
    REPR_TEXTURED = 7,
    REPR_INSPECTION = 8,
    REPR_SMOOTH_IMMEDIATE = 9,  // meshes only
};

// Reserved colour words: no colour, and any colour (or ask the user).
const unsigned long VTN_NO_COLOR = 0x1FFFFFF;
const unsigned long VTN_ANY_COLOR = 0x2FFFFFF;

struct VTNDCOMP_API DAspect {
    DAspect();
    // Copies every member; a transparency of 10 or less becomes 255 (those
    // values are drawing marks of groups); the colour scale is copied deeply.
    DAspect(const DAspect& other);
    DAspect& operator=(const DAspect& other);
    // Not virtual: the destructor of a component is its own first virtual.
    ~DAspect();

    // Every member but the colour scale; floats compare exactly.
    bool operator==(const DAspect& other) const;
    bool operator!=(const DAspect& other) const { return !(*this == other); }

    // From a COLORREF (top byte ignored), or three floats stored unchanged.
    virtual void SetColors(unsigned long color);
    virtual void SetColors(float red, float green, float blue);

    // A colour far from the view background and from the last random colour.
    void SetRandomColor();
    // The candidate farthest from the background and from the colours to
    // avoid; applied and returned. 0 (nothing changed) without candidates.
    unsigned long SetBestColor(unsigned long* candidates, unsigned short count, unsigned long* avoid,
                               unsigned short avoidCount);

    static unsigned long ConvertRGB2ColorRef(float red, float green, float blue);
    static void ConvertColorRef2RGB(float& red, float& green, float& blue, unsigned long color);
    // The drawing colour (glColor3f of the colour) through s_SetColorsHook,
    // which the components install with the OpenGL drawing: the document
    // model itself links no GL, and without the components it draws nothing.
    static void SetColorsGl(unsigned long color);
    static void (*s_SetColorsHook)(unsigned long color);
    static unsigned long ColorReverse(unsigned long color);
    static unsigned long ColorAverage(unsigned long a, unsigned long b);
    static float ColorDistance(unsigned long a, unsigned long b);

    float m_Red, m_Green, m_Blue;
    uint8_t m_Transparency;   // 255 opaque
    int8_t m_FrontSide;       // 1 front faces outside, -1 back faces, 0 none
    int8_t m_ArrowCount;
    float m_Ambient;
    float m_Diffuse;
    float m_Specular;
    float m_Shininess;
    float m_Emission;
    float m_PointSize;
    float m_LineWidth;
    RepresentationType m_Representation;
    ColorGradient* m_ColorScale;  // owned
    int16_t m_StippleFactor;
    uint16_t m_StipplePattern;
    uint32_t m_NbStatic;
    uint32_t m_NbMoving;
    float m_ArrowPosition;
    float m_Deviation;

protected:
    // The members but the scale, then a deep copy of other's scale.
    void CopyAspect(const DAspect& other);
};

// The deep copy and the deletion of a colour scale, kept apart so that the
// aspect's users need not see the scale's class.
VTNDCOMP_API ColorGradient* VtnCopyColorScale(const ColorGradient* scale);
VTNDCOMP_API void VtnDeleteColorScale(ColorGradient* scale);
// The scale's body inside a component's common record: 0 on success.
VTNDCOMP_API int VtnSaveColorScaleBody(FILE* file, ColorGradient* scale);
// Reads a new scale into scale (null before); 0 on success, else the
// scale reader's result.
VTNDCOMP_API int VtnReadColorScaleBody(FILE* file, ColorGradient*& scale);
