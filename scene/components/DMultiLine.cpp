/*
 * Draws, picks, edits and stores a polyline component, which in inspection mode appears as a comb
 * of coloured whiskers. Display draws the arrowheads, then either the plain line or, through
 * DrawComb, a cached comb that BuildComb makes from the vertices, their attached vectors and the
 * colour scale. A change of the scale's signature or of the view's pixel size rebuilds that cache,
 * and a changed signature also refills the scale's histogram. In inspection mode picking tests the
 * comb last built. The bounding box is cached as well and computed on demand.
 */
#include "scene/components/DMultiLine.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

#include "core/measure/GWire.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/ReadWrite.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DPoint.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/VtnViewScaleWindow.h"
#include "scene/components/VtnPropertyText.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

namespace {

bool IsWire(const DComp* comp)
{
    const DMultiLine* c = dynamic_cast<const DMultiLine*>(comp);
    return c && dynamic_cast<const GWire*>(c->m_Entity);
}

// A polyline of one point is a point component.
DComp* Wrap(GComp* entity)
{
    // On success the entity is taken over: it lives on in the new component or, with a single
    // vertex, is deleted once its coordinates are copied. A null result leaves it untouched and
    // still the caller's.
    GMultiLine* line = dynamic_cast<GMultiLine*>(entity);
    if (!line)
        return nullptr;
    if (line->GetNumber() == 1) {
        const GVertex* v = line->GetElm(0);
        DPoint* point = new DPoint(new GPointComp(GPointDouble(v->x, v->y, v->z)));
        delete line;
        return point;
    }
    return new DMultiLine(line);
}

DComp* Make()
{
    return new DMultiLine();
}

// The comma expression runs the registrations during static initialisation and then yields true.
// Both block types share one creator, because ReadBin tells the layouts apart by the version byte.
const bool g_Registered = (VtnRegisterDCompKind(KIND_DMULTILINE, DCompKindInfo{&VtnAsComp<DMultiLine>, &VtnCompHasEntity<DMultiLine>, &IsWire, nullptr}),
                           VtnRegisterDCompCreator(FB_MULTILINE, &Make), VtnRegisterDCompCreator(FB_MULTILINE_OLD, &Make),
                           VtnRegisterEntityWrapper(&Wrap), true);

// Twenty degrees as the heads have always been drawn (pi taken as 3.14159).
constexpr double kArrowWing = 0.3490655555555555;
// Wing length in window pixels, which keeps the heads the same size at any zoom. With twenty
// degrees to each side the wing ends lie about 10.3 pixels apart (2 * 15 * sin 20).
constexpr double kArrowPixels = 15.0;

// Signature stored while the scale's histogram waits to be refilled.
constexpr double kRefillHistogram = 123456.0;

// Squared distance, to be compared with squared limits; this saves a square root per vertex.
double Dist2(const GPointDouble& a, const GPointDouble& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

// The vector is not normalised here, so f counts in lengths of n, and a negative f moves against
// it.
void Move(GPointDouble& p, const GVector3& n, double f)
{
    p.x += n.x * f;
    p.y += n.y * f;
    p.z += n.z * f;
}

bool Finite(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

GMultiLine* ColouredLine()
{
    GMultiLine* line = new GMultiLine();
    line->SetType(2, nullptr, nullptr);
    return line;
}

// The vertex carries a whisker: an attached vector and a value.
const GVector3* WhiskerVector(const GVertex& v, float value)
{
    const GVector3* n = GMultiLine::AttachedVector(v);
    // Written as <= so that a NaN value fails the test too and the vertex counts as having no
    // whisker.
    return n && value <= 1e37f ? n : nullptr;
}

GMultiLine* CopyPolyline(const GMultiLine* line)
{
    if (!line)
        return nullptr;
    // The wire test has to come first: a GWire is also a GMultiLine, and copying it as one would
    // slice off its wire part.
    if (const GWire* wire = dynamic_cast<const GWire*>(line))
        return new GWire(*wire);
    return new GMultiLine(*line);
}

}  // namespace

void DMultiLine::InitDefaults()
{
    SetColors(PrefGlobal.m_ColorMultiLine);
    m_LineWidth = static_cast<float>(PrefGlobal.m_DefaultMlineWidth);
    // The low byte is read as signed, so a preference of 255 becomes -1, which ArrowSegments takes
    // as a head on every segment.
    m_ArrowCount = static_cast<int8_t>(PrefGlobal.m_NumberArrowOnMultiline & 0xFF);
    m_ArrowPosition = 0.5f;
    GPointDouble::BoundingBox_Init(m_BoxMin, m_BoxMax);
    m_ScaleSignature = 0.0;
    m_Comb = nullptr;
    m_CombViewScale = 0.0f;
    const VtnString name = CVtnDCompApp::LoadString(245);
    if (name.m_Wide && name.m_Wide[0])
        SetName(name.m_Wide);
}

DMultiLine::DMultiLine()
{
    InitDefaults();
}

// Takes ownership of the polyline, which the base destructor deletes. Null is accepted and gives
// an empty component.
DMultiLine::DMultiLine(GMultiLine* entity) : DEntityComp<GMultiLine>(nullptr)
{
    m_Entity = entity;
    InitDefaults();
}

// DComp is a virtual base, so this class has to copy it itself. The entity base starts empty and
// the polyline is copied in the body by CopyPolyline, which keeps a wire a wire. The scale
// signature is reset instead of copied, so under a scale with any signature but 0 the first comb
// drawing rebuilds the copied comb.
DMultiLine::DMultiLine(const DMultiLine& other)
    : DComp(other), DEntityComp<GMultiLine>(nullptr), m_BoxMin(other.m_BoxMin), m_BoxMax(other.m_BoxMax),
      m_ScaleSignature(0.0), m_Comb(nullptr), m_CombViewScale(0.0f)
{
    m_ArrowPosition = other.m_ArrowPosition;
    m_ArrowCount = other.m_ArrowCount;
    m_Entity = CopyPolyline(other.m_Entity);
    if (other.m_Comb) {
        m_Comb = new DSetMultiLine(*other.m_Comb);
        m_CombViewScale = other.m_CombViewScale;
    }
}

DMultiLine::~DMultiLine()
{
    delete m_Comb;
}

DComp* DMultiLine::GetCopy() const
{
    return new DMultiLine(*this);
}

// Hands the polyline to the caller, who must delete it. The component stays usable but empty:
// drawing does nothing, picking finds nothing and SaveBin returns 1.
GMultiLine* DMultiLine::Release()
{
    GMultiLine* line = m_Entity;
    m_Entity = nullptr;
    return line;
}

// Recomputes the box whatever its state. GetBoundingBox fills it only while it is unset, so
// vertices changed directly through m_Entity need this call before the box follows them.
void DMultiLine::UpdateBoundingBox()
{
    if (m_Entity)
        m_Entity->GetBoundingBox(m_BoxMin, m_BoxMax);
}

// Gives the start index of each segment that carries a head, spread evenly along the vertex
// indices and not along the length. A negative count means every segment; zero, or fewer than two
// vertices, means none.
std::vector<unsigned long> DMultiLine::ArrowSegments(int arrowCount, unsigned long vertexCount)
{
    std::vector<unsigned long> segments;
    if (arrowCount == 0 || vertexCount < 2)
        return segments;
    // The vertex count divided by arrowCount + 1, rounded up. Ten vertices and 3 arrows give 13 /
    // 4 = 3, hence segments 2, 5 and 8. Three vertices and 5 arrows give 8 / 6 = 1, hence just the
    // two segments there are. With at least two vertices the step cannot be 0, which would keep
    // the loop from ending.
    const unsigned long step =
        arrowCount < 0 ? 1 : (vertexCount + static_cast<unsigned long>(arrowCount)) / (static_cast<unsigned long>(arrowCount) + 1);
    for (unsigned long i = step - 1; i < vertexCount - 1; i += step)
        segments.push_back(i);
    return segments;
}

// Builds each head in window coordinates and maps it back to the world, so its size does not
// depend on the zoom. The tip M lies at the fraction m_ArrowPosition from P to Q, at 0.5 in the
// middle.
void DMultiLine::DrawArrows(OpenGLScene& view, const GPointDouble& offset)
{
    const double t = m_ArrowPosition;
    for (unsigned long i : ArrowSegments(m_ArrowCount, m_Entity->GetNumber())) {
        const GVertex& P = *m_Entity->GetElm(i);
        const GVertex& Q = *m_Entity->GetElm(i + 1);
        const GPointDouble M(Q.x * t + P.x * (1.0 - t) + offset.x, Q.y * t + P.y * (1.0 - t) + offset.y,
                             Q.z * t + P.z * (1.0 - t) + offset.z);
        const GPointDouble SM = view.WorldToWindow(M, 0, 1, 0);
        const GPointDouble SP = view.WorldToWindow(P + offset, 0, 1, 0);
        // The direction runs from the tip back towards P, so the wings trail behind and the head
        // points to Q, along the vertex order.
        double dx = SP.x - SM.x, dy = SP.y - SM.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // The segment has no direction on screen when it is seen end on, or when the tip falls on
        // P; the division below would then be by zero.
        if (length <= 0.0)
            continue;
        dx /= length;
        dy /= length;
        GPointDouble wings[2];
        for (int side = 0; side < 2; ++side) {
            GPointDouble W(SM.x + kArrowPixels * dx, SM.y + kArrowPixels * dy, SM.z);
            W.RotOz(SM, side == 0 ? kArrowWing : -kArrowWing);
            wings[side] = view.WindowToWorld(W, 0, 1, 0);
        }
        glBegin(GL_LINE_STRIP);
        glVertex3d(wings[0].x, wings[0].y, wings[0].z);
        glVertex3d(M.x, M.y, M.z);
        glVertex3d(wings[1].x, wings[1].y, wings[1].z);
        glEnd();
    }
}

int DMultiLine::Display(short, OpenGLScene* view)
{
    // A hidden component is still drawn while its selection state is 3 or more.
    if (!m_Entity || (!IsVisible(view) && m_SelectionState < 3))
        return 0;
    if (m_SelectionState >= 2)
        SetColorsGl(PrefGlobal.m_ColorSelectedEntity);
    else
        glColor3f(m_Red, m_Green, m_Blue);
    // The view's target is subtracted in double before the vertices are cast to float. Near
    // 1000000 a float steps by 0.0625, so casting first would make fine detail jump.
    GPointDouble offset(0.0, 0.0, 0.0);
    if (view)
        offset = GPointDouble(-view->m_Target.x, -view->m_Target.y, -view->m_Target.z);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    const float dpi = view ? view->m_DpiScale : 1.0f;
    glPointSize(m_PointSize * dpi);
    glLineWidth(m_LineWidth * dpi);
    // Heads come before the stipple is switched on, so the line's pattern does not break up their
    // short strokes.
    if (m_ArrowCount != 0 && view)
        DrawArrows(*view, offset);
    const bool stipple = m_StippleFactor != 0;
    if (stipple) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(m_StippleFactor, m_StipplePattern);
    } else {
        glDisable(GL_LINE_STIPPLE);
    }
    // DrawComb runs only in inspection mode, and when it returns false nothing of the comb has
    // been drawn, so the plain line takes its place.
    if (m_Representation != REPR_INSPECTION || !DrawComb(view)) {
        glShadeModel(GL_FLAT);
        const unsigned long n = m_Entity->GetNumber();
        glBegin(n == 1 ? GL_POINTS : GL_LINE_STRIP);
        for (unsigned long i = 0; i < n; ++i) {
            const GVertex* v = m_Entity->GetElm(i);
            glVertex3f(static_cast<float>(v->x + offset.x), static_cast<float>(v->y + offset.y),
                       static_cast<float>(v->z + offset.z));
        }
        glEnd();
    }
    if (stipple)
        glDisable(GL_LINE_STIPPLE);
    return 0;
}

// Returns true once the comb is drawn and false when it cannot be built, in which case Display
// falls back to the plain line.
bool DMultiLine::DrawComb(OpenGLScene* view)
{
    // Without a view there is no pixel size to space the whiskers by.
    if (!view || !m_ColorScale || m_Entity->GetType() != 1 || !(view->m_PixelsPerUnit > 0.0))
        return false;
    ColorGradient& scale = *m_ColorScale;
    const double signature = scale.GetSignature(1);
    // The refill mark differs from the signature at hand, and BuildComb takes that difference as
    // its order to count values into the new histogram. A rebuild caused by zoom alone leaves the
    // signature equal and so does not count the values a second time.
    if (signature != m_ScaleSignature || !scale.m_Histo) {
        m_ScaleSignature = kRefillHistogram;
        VtnViewScaleWindow::AllocHistogram(scale, view);
        delete m_Comb;
        m_Comb = nullptr;
    }
    // Whisker spacing is fixed in pixels, so a comb built at another zoom would be too dense or
    // too sparse. Both sides are float, since the stored scale was cast the same way.
    if (static_cast<float>(view->m_PixelsPerUnit) != m_CombViewScale) {
        delete m_Comb;
        m_Comb = nullptr;
    }
    m_CombViewScale = static_cast<float>(view->m_PixelsPerUnit);
    if (!m_Comb)
        BuildComb(*view, signature);
    // The comb is a cache of the geometry; the selection follows the
    // component's.
    m_Comb->m_SelectionState = m_SelectionState;
    m_Comb->DisplayColored(view);
    if (m_SelectionState <= 1)
        scale.DrawGl(view);
    return true;
}

void DMultiLine::BuildComb(const OpenGLScene& view, double signature)
{
    const ColorGradient& scale = *m_ColorScale;
    float min = 0.0f, max = 0.0f;
    m_Entity->GetGradientRange(min, max);
    TableSimpleOf<GMultiLine>* lines = new TableSimpleOf<GMultiLine>();
    GMultiLine* envelope = nullptr;
    try {
        envelope = ColouredLine();
        lines->RecordNewElm_I(envelope);
    } catch (...) {
        delete envelope;
        delete lines;
        throw;
    }
    m_Comb = new DSetMultiLine(lines);
    m_Comb->m_Document = m_Document;
    static_cast<DAspect&>(*m_Comb) = *this;
    m_Comb->m_SelectionState = m_SelectionState;

    const bool counting = m_ScaleSignature != signature;
    // A scale whose second text starts with M shows material missing: the
    // whiskers point against the vectors.
    const double sign = scale.m_SecondText.m_Wide && scale.m_SecondText.m_Wide[0] == u'M' ? -1.0 : 1.0;
    const double k = scale.m_ExtraValue;
    const bool amplified = k != 0.0 && k != 1.0;
    // World length of one screen pixel, scaled by the DPI factor. At 50 pixels per unit and factor
    // 1 it is 0.02, so spacing2 is 0.04: whiskers about 0.2 units, or 10 pixels, apart.
    const double pixel = view.m_DpiScale / view.m_PixelsPerUnit;
    const double spacing2 = 100.0 * pixel * pixel;
    // Start values far from real geometry, so the first whisker passes the spacing test; their
    // squares still fit in a double.
    GPointDouble base(1e100, -1e45, 1e30), tip(1e100, -1e45, 1e30);

    // The last vertex with a whisker and the next one, for the envelope of
    // amplified combs between them.
    const GVertex* prev = nullptr;
    const GVector3* prevN = nullptr;
    double prevA = 0.0;
    const GVertex* next = nullptr;
    const GVector3* nextN = nullptr;
    double nextA = 0.0;
    bool lookedAhead = false;

    const unsigned long n = m_Entity->GetNumber();
    for (unsigned long i = 0; i < n; ++i) {
        const GVertex& v = *m_Entity->GetElm(i);
        const float a = v.color.GetValue(min, max);
        unsigned char rgb[3];
        scale.GetRGBfromVal(rgb, a);
        // Counted before the whisker and spacing tests, so the histogram covers every vertex and
        // not just the whiskers drawn.
        if (counting)
            m_ColorScale->DistributionAdd(a);
        GVertex J(v);
        J.color.SetRGB(rgb);
        GVertex H(J);
        if (const GVector3* N = WhiskerVector(v, a)) {
            Move(H, *N, sign * a);
            // Amplifying stretches the whisker to k times its value. With k = 3 and a = 2 along
            // the vector, the tip is at +2 and the base goes back to -4, a length of 6. Against
            // the vector the base stays on the vertex and the tip goes on from -2 to -6.
            if (amplified)
                Move(sign < 0 ? static_cast<GPointDouble&>(H) : static_cast<GPointDouble&>(J), *N, -(k - 1.0) * a);
            if (!Finite(H) || !Finite(J))
                continue;
            prev = &v;
            prevN = N;
            prevA = a;
            lookedAhead = false;
            envelope->InsertLast(J, -1.0f);
            // Thins the whiskers: a new one needs its base or its tip at least 10 pixels from the
            // last one drawn, so a steep change in value still shows where vertices lie close
            // together. The envelope has already taken the base, so it keeps its full detail.
            if ((Dist2(J, base) >= spacing2 || Dist2(H, tip) >= spacing2) && Dist2(base, H) >= pixel * pixel) {
                base = J;
                tip = H;
                GMultiLine* whisker = ColouredLine();
                whisker->InsertLast(J, -1.0f);
                whisker->InsertLast(H, -1.0f);
                m_Comb->m_Lines->RecordNewElm_I(whisker);
            }
            continue;
        }
        // Only here do whisker bases leave the polyline, so only here must a vertex without a
        // whisker be shifted to keep the envelope continuous. In the other cases it goes in at its
        // own place.
        if (sign > 0 && amplified) {
            // The search ahead is kept until the next whisker is recorded; repeating it for each
            // vertex of a long gap would make the cost grow with the square of the gap.
            if (!lookedAhead) {
                next = nullptr;
                for (unsigned long j = i + 1; j < n && !next; ++j) {
                    const GVertex& w = *m_Entity->GetElm(j);
                    const float wa = w.color.GetValue(min, max);
                    if (const GVector3* wn = WhiskerVector(w, wa)) {
                        next = &w;
                        nextN = wn;
                        nextA = wa;
                    }
                }
                lookedAhead = true;
            }
            // The envelope runs between the neighbouring whisker bases,
            // blended by the position along the chord between them.
            const GPointDouble here = J;
            if (prev && next) {
                const GVector3 d = *next - *prev;
                const double L = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                if (L > 0.0) {
                    const GVector3 r = here - *prev;
                    // Position along the chord, 0 at prev and 1 at next. From x = 0 to x = 10, a
                    // vertex at x = 4 gives 40 / 100 = 0.4, so it takes 0.4 of the next base's
                    // shift and 0.6 of the previous one's.
                    const double t = (r.x * d.x + r.y * d.y + r.z * d.z) / (L * L);
                    Move(J, *nextN, -(k - 1.0) * nextA * t);
                    Move(J, *prevN, -(k - 1.0) * prevA * (1.0 - t));
                }
            } else if (prev) {
                Move(J, *prevN, -(k - 1.0) * prevA);
            } else if (next) {
                Move(J, *nextN, -(k - 1.0) * nextA);
            }
        }
        envelope->InsertLast(J, -1.0f);
    }
    // The signature is stored last. If building throws before this, the refill mark remains and
    // the next drawing starts over.
    if (counting) {
        m_ColorScale->DistributionFilter(8);
        m_ScaleSignature = signature;
    }
}

// Mode 0 accepts only an invisible component and mode 1 only a visible one; other modes do not
// filter. Returns 1, with min and max untouched, when there is no box to give.
int DMultiLine::GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view)
{
    if (!m_Entity || (mode == 0 && !IsInvisible(view)) || (mode == 1 && !IsVisible(view)))
        return 1;
    // A minimum above 1e100 marks a box not computed yet.
    if (m_BoxMin.x > 1e100 && m_Entity->GetBoundingBox(m_BoxMin, m_BoxMax) != 0)
        return 1;
    min = m_BoxMin;
    max = m_BoxMax;
    return 0;
}

// Reversing the vertex order turns the arrowheads round, so it is done only for a visible line
// that has them.
void DMultiLine::Invert()
{
    if (!IsVisible(nullptr) || m_ArrowCount == 0 || !m_Entity)
        return;
    m_Entity->Reverse();
    DeleteDisplayList();
}

void DMultiLine::operator+=(const GVector3& translation)
{
    if (m_Entity)
        *m_Entity += translation;
    // A translation moves the cached box exactly, while an unset box must keep its mark and is
    // left alone.
    if (m_BoxMin.x <= 1e100) {
        m_BoxMin += translation;
        m_BoxMax += translation;
    }
    DeleteDisplayList();
}

void DMultiLine::operator*=(const Matrix3x4& transform)
{
    if (m_Entity)
        *m_Entity *= transform;
    // The box is reset instead of transformed, because the corners of a rotated box no longer give
    // a tight box along the axes.
    GPointDouble::BoundingBox_Init(m_BoxMin, m_BoxMax);
    DeleteDisplayList();
}

int DMultiLine::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (!GetCrit(visKind, selKind, includeTemp) || !(pick.m_KindMask & KIND_MULTILINE) || !m_Entity)
        return 0;
    // Picks what is on screen, the whiskers included. The comb exists only after a drawing has
    // built it, so until then the polyline itself is tested.
    if (m_Representation == REPR_INSPECTION && m_Comb)
        return m_Comb->IsSelected(pick, visKind, selKind, includeTemp);
    return static_cast<int>(m_Entity->IsSelected(pick));
}

int DMultiLine::IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask)
{
    if (!GetCrit(visKind, selKind, 0) || !(kindMask & KIND_MULTILINE) || !m_Entity)
        return 0;
    if (m_Representation == REPR_INSPECTION && m_Comb)
        return m_Comb->IsSelected(polygon, mode, visKind, selKind, kindMask);
    return static_cast<int>(m_Entity->IsSelected(polygon, mode, kindMask));
}

VtnString DMultiLine::GetProperty(int)
{
    if (!m_Entity)
        return CVtnDCompApp::LoadString(238);
    const VtnString yes = CVtnDCompApp::LoadString(242);
    const VtnString no = CVtnDCompApp::LoadString(243);
    GVector3 normal;
    GPointDouble origin;
    const bool closed = m_Entity->IsClosed() != 0;
    const bool planar = m_Entity->GetNormal(normal, origin) == 0;
    VtnString text = VtnFormatProperty(CVtnDCompApp::LoadString(237),
                                       {static_cast<long>(m_Entity->GetNumber()), closed ? yes : no, planar ? yes : no,
                                        m_Entity->GetPerimeter()});
    // An area is given only for a closed, planar line. The normal found by the planarity test
    // above is passed on, and fabs drops the sign of the result.
    if (closed && planar) {
        text += u"\r\n\t";
        text += VtnFormatProperty(CVtnDCompApp::LoadString(447), {std::fabs(m_Entity->GetArea(normal))});
    }
    return text;
}

int DMultiLine::SaveBin(FILE* file, int, Thermometer* progress)
{
    // Without its polyline the component writes nothing and the group
    // leaves it out.
    if (!m_Entity)
        return 1;
    FileBlocWrite block(file, FB_MULTILINE);
    const bool wire = dynamic_cast<const GWire*>(m_Entity) != nullptr;
    // The lowest version that can hold the data: 1 for a plain line, 2 for a wire, 3 as soon as
    // there are arrows. A wire with two arrows is version 3 with kind byte 1. The head then takes
    // 1 + 1 + 4 + 4 = 10 bytes, which fills the buffer; versions 1 and 2 store the version byte
    // alone.
    const uint8_t version = m_ArrowCount != 0 ? 3 : (wire ? 2 : 1);
    unsigned char head[10];
    unsigned char* p = head;
    p = StoreLittleEndian<uint8_t>(p, version);
    if (version == 3) {
        p = StoreLittleEndian<uint8_t>(p, wire ? 1 : 0);
        p = StoreLittleEndian<float>(p, m_ArrowPosition);
        p = StoreLittleEndian<int32_t>(p, m_ArrowCount);
    }
    const std::size_t headBytes = static_cast<std::size_t>(p - head);
    if (std::fwrite(head, 1, headBytes, file) != headBytes)
        return 1;
    const int common = SaveBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    double box[6] = {m_BoxMin.x, m_BoxMin.y, m_BoxMin.z, m_BoxMax.x, m_BoxMax.y, m_BoxMax.z};
    if (std::fwrite(box, sizeof(double), 6, file) != 6)
        return 1;
    ReadWrite stream = ReadWrite::OnFile(file);
    char error[256] = {0};
    const long result = wire ? static_cast<GWire*>(m_Entity)->SaveInExternalFile(stream, progress, error)
                             : m_Entity->SaveInExternalFile(stream, progress, error);
    if (result != 0)
        return static_cast<int>(result);
    // Closing the block can fail too, and the record counts as saved only if it succeeds.
    return block.Close() == 0 ? 0 : 1;
}

// Reads the body in the order SaveBin writes it. Returns 2 for a short head or box or a bad kind
// byte, 3 for an unknown version, 1 when the polyline fails to load, and otherwise the result of
// the common record. The old polyline goes first, so after a failure the component is empty.
int DMultiLine::ReadBin(FILE* file, int, Thermometer* progress)
{
    delete m_Entity;
    m_Entity = nullptr;
    uint8_t version = 0;
    if (!FileBlocRead::ReadValue(file, version))
        return 2;
    if (version < 1 || version > 4)
        return 3;
    // Versions 1 and 2 carry the kind in the version number itself; from 3 on this value is
    // replaced by a byte from the file.
    uint8_t kind = version == 2 ? 1 : 0;
    if (version >= 3) {
        float position = 0.0f;
        if (!FileBlocRead::ReadValue(file, kind) || !FileBlocRead::ReadValue(file, position))
            return 2;
        if (kind > 1)
            return 2;
        // Versions 3 and 4 differ in the width of the arrow count, four bytes against one. Reading
        // the wrong width would shift everything after it.
        if (version == 3) {
            int32_t count = 0;
            if (!FileBlocRead::ReadValue(file, count))
                return 2;
            m_ArrowCount = static_cast<int8_t>(count);
        } else {
            int8_t count = 0;
            if (!FileBlocRead::ReadValue(file, count))
                return 2;
            m_ArrowCount = count;
        }
        m_ArrowPosition = position;
    }
    const int common = ReadBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    double box[6];
    for (double& d : box)
        if (!FileBlocRead::ReadValue(file, d))
            return 2;
    m_BoxMin = GPointDouble(box[0], box[1], box[2]);
    m_BoxMax = GPointDouble(box[3], box[4], box[5]);
    ReadWrite stream = ReadWrite::OnFile(file);
    char error[256] = {0};
    long result = 1;
    if (kind == 1) {
        GWire* wire = new GWire();
        m_Entity = wire;
        result = wire->LoadFromExternalFile(stream, progress, error);
    } else {
        m_Entity = new GMultiLine();
        result = m_Entity->LoadFromExternalFile2(stream, progress, error);
    }
    if (result != 0) {
        delete m_Entity;
        m_Entity = nullptr;
        return 1;
    }
    return 0;
}
