#pragma once
// DLabelBatch: what the labels of one overlay pass draw (leaders and box
// frames as lines, box backgrounds as blended rectangles, and texts), each
// with its colour, gathered so that the whole pass is drawn with a few
// client-array calls instead of a handful of calls per label. Points are in
// the current model-view's units, shifted by the origin in force when they
// were added; the pass draws in window pixels.
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnString.h"
#include "platform/gl/VtnGlTextLists.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/OpenGLScene.h"

class VTNDCOMP_API DLabelBatch {
public:
    void SetColour(float red, float green, float blue, float alpha = 1.0f);
    // A COLORREF (0x00BBGGRR), opaque.
    void SetColour(unsigned long colour);
    void GetColour(float rgba[4]) const;
    // Width of the lines added from now on.
    void SetLineWidth(float width);
    // Added to every point from now on.
    void SetOrigin(double x, double y, double z);
    void GetOrigin(double origin[3]) const;

    void Line(double x0, double y0, double z0, double x1, double y1, double z1);
    // The closed outline of the rectangle (x0, y0) - (x1, y1) at depth z.
    void Loop(double x0, double y0, double x1, double y1, double z = 0);
    // A filled rectangle in the given colour, blended over what lies behind.
    void Fill(double x0, double y0, double x1, double y1, double z, const float rgba[4]);
    // A text as the view's DrawText3D takes it, in the current colour.
    void Text(double x, double y, double z, const VtnString& text, int align);

    // The texts as the text lists of platform/gl draw them in one batch
    // (empty texts and bad alignments left out).
    static std::vector<VtnGlText> GlTexts(const std::vector<VtnText3D>& texts);

    bool Empty() const { return m_Lines.empty() && m_Fills.empty() && m_Texts.empty(); }
    // Draws lines, texts, then the blended rectangles, and empties the
    // batch. Texts go through the view (none without one).
    void Draw(OpenGLScene* view);
    void Clear();

    struct Vertex {
        float x, y, z;
        float rgba[4];
    };
    // Consecutive lines of one width.
    struct LineRun {
        float width;
        size_t first, count;
    };
    const std::vector<Vertex>& LineVertices() const { return m_Lines; }
    const std::vector<LineRun>& LineRuns() const { return m_Runs; }
    const std::vector<Vertex>& FillVertices() const { return m_Fills; }
    const std::vector<VtnText3D>& Texts() const { return m_Texts; }

private:
    Vertex At(double x, double y, double z) const;

    float m_Colour[4] = {1, 1, 1, 1};
    float m_Width = 1;
    double m_Origin[3] = {0, 0, 0};
    std::vector<Vertex> m_Lines;
    std::vector<LineRun> m_Runs;
    std::vector<Vertex> m_Fills;
    std::vector<VtnText3D> m_Texts;
};
