#pragma once
// ColorGradient: the scale that maps a value (a deviation, a distance, a
// curvature) to a colour. A value v sits at the relative position
// p = (min - v) / (max - min) + 1: position 0 is the maximum (the top of the
// legend), position 1 the minimum. Between the ends the colour comes from an
// ordered list of pegs and one of ten blend modes, optionally cut into flat
// steps. The scale also counts the values it colours into a histogram over
// its positions, for the legend and the inspection dialogs.
//
// The program reads the fields directly; their order is part of the
// interface. All mapping is single precision.
#include <cstddef>
#include <cstdint>

#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"
#include "scene/colorscale/ColorArrow.h"
#include "scene/colorscale/ColorRef.h"
#include "scene/colorscale/SceneHeap.h"

struct ReadWrite;
class Thermometer;
class ScaleWindow;
class OpenGLScene;

class VTNDCOMP_API ColorGradient {
    VTN_SCENEHEAP_CLASS

public:
    // Indices of the special pegs in the peg operations.
    enum { PegTop = -3, PegBottom = -2, PegPalette = -4 };
    // Block type of a scale in a colour-scale file, and the body's version.
    enum { BlockType = 12, BodyVersion = 3 };

    float* m_Histo;           // raw histogram, m_NbBins floats, or null
    float* m_HistoFilt;       // smoothed copy of it, or null
    ColorArrow m_PegTop;      // index -3: its colour after is the colour above the maximum
    ColorArrow m_PegBottom;   // index -2: its colour before is the colour below the minimum
    ColorArrow m_PegPalette;  // index -4: its colour after fills palette entry 0
    int m_PaletteFlag;        // 1: MakeEntries puts m_PegPalette's colour after in entry 0
    int m_Mode;               // blend mode 0..9; others (damaged streams only) draw as 0
    int16_t m_Steps;          // discrete colour bands; 1 or less: continuous
    float m_Min;              // value at position 1
    float m_Max;              // value at position 0
    COLORREF m_ColNoValue;    // colour of values of 2e37 or more
    TableSimpleOf<ColorArrow> m_Pegs;  // owned, sorted by ascending position
    VtnString m_FileText;     // a file path, kept from a stream only when the file exists
    VtnString m_SecondText;   // free text carried with the scale (the inspection note)
    uint8_t m_LegendMode;     // 0 no legend, 1 in front of the scene, 2 behind it
    uint16_t m_NbBins;
    int32_t m_NbBelow;        // values below the minimum
    int32_t m_NbAbove;        // values above the maximum
    int32_t m_NbNoValue;      // values of 2e37 or more
    int32_t m_NbTotal;        // values counted other than no-value ones
    float m_HighestBin;       // of the raw histogram while counting, of the filtered one after
    ScaleWindow* m_NotifyWnd; // told when the filtered histogram changes; not owned
    float m_ExtraValue;       // carried and saved, not interpreted here (a magnification)

    // Values of this or more carry no value.
    static constexpr float NoValue = 2e37f;

    // No pegs: black at the maximum to white at the minimum, range 0..1.
    ColorGradient();
    // The same as assignment, on fresh special pegs (new identifiers, all
    // three at position 0); no notify window.
    ColorGradient(const ColorGradient& source);
    virtual ~ColorGradient();
    // Copies everything but the special pegs' positions and identifiers and
    // the notify window.
    ColorGradient& operator=(const ColorGradient& source);

    // Position axis.
    float GetPosFromVal(float value) const;
    float GetValFromPos(float pos) const;

    // Pegs. Indices 0..n-1 are the pegs in position order; -3, -2 and -4 the
    // special pegs (see the peg operations for which each accepts).
    short GetPegCount() const;
    ColorArrow GetPeg(long i) const;
    long AddPeg(unsigned long before, unsigned long after, float pos, const ColorArrow::ScreenPoint* point,
                long hasPoint);
    long SetPeg(long i, unsigned long before, unsigned long after, float pos);
    long SetPegColBefore(long i, unsigned long colour);
    long SetPegColAfter(long i, unsigned long colour);
    void RemovePeg(long i);

    // Writes red, green, blue of the value's colour to rgb[0..2]. Returns 0
    // inside [min, max], 1 for no value (2e37 or more, and NaN), 2 below the
    // minimum (the bottom end's colour), 3 above the maximum (the top end's).
    long GetRGBfromVal(unsigned char* rgb, float value) const;
    // GetRGBfromVal over count values, three bytes each into rgb, the same
    // colours; the work that depends on the scale alone is done once.
    void GetRGBfromVals(const float* values, std::size_t count, unsigned char* rgb) const;
    // A palette of n entries (blue, green, red), entry i the colour of the
    // position i / n; with the palette flag entry 0 is the palette-zero
    // peg's colour after.
    void MakeEntries(tagRGBTRIPLE* table, int n) const;

    // Histogram of the values coloured: bin i covers the positions
    // [i / bins, (i + 1) / bins), bin 0 at the maximum. Counting starts with
    // an allocation, goes on with one DistributionAdd per value and ends with
    // DistributionFilter, which smooths a copy and tells the notify window.
    // The raw histogram of n floats, content left to the caller; none for
    // n = 0. Counters unchanged; a smoothed copy of another size is dropped.
    float* DistributionAlloc(unsigned short n);
    void DistributionFree();
    // The smoothed histogram (re)allocated at the bin count, content left to
    // the caller; null without bins.
    float* DistrFiltAlloc();
    // No histograms, no bins, all counters 0.
    void DistributionReset();
    // Reset, then n bins of 0.
    void DistributionAllocCleared(unsigned short n);
    // One bin per pixel row of the legend's bar in a view of the window's
    // client height (none for a window too low to hold a bar).
    void DistributionAllocForWnd(ScaleWindow* window);
    // 0 when counted (no-value, below, above or into a bin), 1 without bins.
    int DistributionAdd(float value);
    // Mass-keeping smoothing of half-width n into the filtered histogram;
    // 1 without bins.
    int DistributionFilter(short n);

    // Shortens the exponents of a formatted number: 1.5e-005 gives 1.5e-5,
    // 2.5e+010 gives 2.5e+10.
    static void SuppresZero(VtnString& text);

    // Presets over a range. InitGradient chooses the four-peg one for a
    // range about balanced around zero (min * max < 0 and
    // 0.4 < -min / max < 2.5), else the two-peg one. Two pegs: red at the
    // maximum the long way round the hue circle to blue at the minimum.
    // Four pegs: a flat green band around zero, red above, blue below, each
    // the short way round. Grey outside the range for both.
    void InitGradient(float min, float max);
    void InitGradient2(float min, float max);
    void InitGradient4(float min, float max);

    // Stream format: the body alone (inside a component's record) or wrapped
    // in a block of type 12 (colour-scale files). Results 0 success, 1 failure
    // with an error buffer (its text in the buffer); without a buffer the
    // library exception propagates. A scale of more than 255 pegs does not
    // fit the one-byte count and is refused (E_InconsistentValue), nothing
    // written.
    long BinSave(ReadWrite& stream, Thermometer* therm, char* error);
    long BinSaveBody(ReadWrite& stream, char* error);
    long BinSaveBody(ReadWrite& stream, Thermometer* therm, char* error);
    // Reads a body (the caller has consumed any block header or presence
    // byte): 0, 3 for a version outside 1..3 or a bad record marker, 1 on
    // failure with a buffer. The second form reads no further than limit
    // bytes (a body inside a block or record of known length).
    short BinRead(ReadWrite& stream, Thermometer* therm, char* error);
    short BinRead(ReadWrite& stream, Thermometer* therm, char* error, uint64_t limit);
    // A whole block of type 12 of a colour-scale file: 3 also for a header
    // that is not such a block. The stream is left after the block.
    short BinReadBlock(ReadWrite& stream, Thermometer* therm, char* error);

    // Draws the scale's legend over the view, in its current OpenGL
    // context. The scale knows no OpenGL: the legend's drawing lives with
    // the annotations, which hand it over once with SetLegendDrawer; without
    // one, or without a view, nothing is drawn.
    void DrawGl(OpenGLScene* view) const;
    using LegendDrawer = void (*)(const ColorGradient& scale, OpenGLScene* view);
    static void SetLegendDrawer(LegendDrawer drawer);

    // Not part of the library's programming interface; used by the scene's
    // own code (legend, display components).
    COLORREF GetColorAtPos(float pos) const;
    // Changes when anything that colours values changes (mode 0), when the
    // range changes (mode 1); 0 for other modes.
    double GetSignature(int mode) const;
    // x moved to the level of its band when the steps cut [lo, hi] into
    // bands; unchanged for continuous scales and outside [lo, hi].
    static float QuantizePos(float x, float lo, float hi, int steps);
    short FindInterval(float pos) const;
    void SortPegs();
    long FindPegById(uint32_t id) const;

private:
    void CopyFrom(const ColorGradient& source);
    void BeginPreset(float min, float max);
    void EndPreset(int mode);
    COLORREF BlendAt(float pos, COLORREF a, COLORREF b, float lo, float hi) const;
    COLORREF InsideColor(float pos) const;
    void DeletePegs();
    long PegOfIndex(long i) const;
    long SetOneColour(long i, COLORREF colour, bool before);  // i when it names a peg of the table, else -1
    void WriteBody(ReadWrite& stream) const;
    // left: the bytes the body may still take, when known.
    short ReadBody(ReadWrite& stream, const uint64_t* left);
};
