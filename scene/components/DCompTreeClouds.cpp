// Clouds from display components: the document's operations that turn the
// selected meshes, surface sets, polylines, points, clouds and CAD surfaces
// into the points of one cloud, with the average colour and point size of
// their sources. They live with the components, which they read.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/ColorValue.h"
#include "core/runtime/GPointDoubleCol.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/DSurf.h"
#include "scene/components/VtnDT_Surface.h"
#include "scene/document/DCompTree.h"
#include "scene/document/Preference.h"
#include "scene/document/VtnCursor.h"

namespace {

// The running colour and size of the sources added so far.
class Gathering {
public:
    // Starts the averages from the caller's values. With a null colour or 0xFFFFFFFF the running
    // colour stays black at weight zero, so points already in the target do not weigh and the
    // first counted source sets the colour alone; the incoming size then has no weight either.
    // Otherwise those points weigh by their number.
    Gathering(GCloud& target, int keep, unsigned long* colour, float* size)
        : m_Target(target), m_Keep(keep != 0), m_ColourOut(colour), m_SizeOut(size)
    {
        if (colour && *colour != 0xFFFFFFFFul) {
            DAspect::ConvertColorRef2RGB(m_R, m_G, m_B, *colour);
            m_N = static_cast<double>(target.GetNumber());
        }
        if (size) {
            if (*size == -1.0f)
                *size = 1.0f;
            m_SizeSum = static_cast<double>(*size) * m_N;
            m_SizeN = m_N;
        }
        // Without kept colours the target is brought to type 0 before the first source; AddCloud
        // strips what it appends to the same type.
        if (!m_Keep)
            target.SetType(0, 0.0f, 0.0f, nullptr);
    }

    // One source: its points put into a cloud by fill (plain points), its
    // component colour, weight and point size. A source that throws keeps
    // what it added and still counts.
    void AddPoints(const DAspect& comp, const std::function<double(GCloud&)>& fill, float size)
    {
        // Assigned only once fill returns: a throw inside fill leaves zero and Count changes
        // nothing, while a throw in the append that follows still counts the whole source.
        double weight = 0.0;
        try {
            if (Straight(comp)) {
                weight = fill(m_Target);
            } else {
                // The points go through a cloud of their own so that the component's colour can be
                // set on them alone; the target gets the running colour, the average so far,
                // before the two are joined.
                GCloud temporary(0);
                weight = fill(temporary);
                temporary.SetColor(comp.m_Red, comp.m_Green, comp.m_Blue, false);
                m_Target.SetColor(m_R, m_G, m_B, false);
                m_Target += temporary;
            }
        } catch (...) {
        }
        Count(comp, weight, size);
    }

    void AddPoint(const DAspect& comp, const GPointDouble& p, float size)
    {
        try {
            if (Straight(comp)) {
                m_Target.AddPointInMemory(p);
            } else {
                ColorValue c;
                c.SetRGB(comp.m_Red, comp.m_Green, comp.m_Blue);
                c.SetValueComp(127);
                m_Target.SetColor(m_R, m_G, m_B, false);
                m_Target.AddPointInMemory(GPointDoubleCol(p.x, p.y, p.z, c));
            }
        } catch (...) {
        }
        Count(comp, 1.0, size);
    }

    void AddCloud(const DAspect& comp, GCloud& source, float size)
    {
        const double weight = static_cast<double>(source.GetNumber());
        try {
            const bool plain = source.GetType() == 0;
            // No colour needs setting when colours are not kept, when the target is still empty,
            // or when a type 0 source has exactly the running colour.
            if (!m_Keep || m_Target.GetNumber() == 0 || (SameColour(comp) && plain)) {
                if (plain || m_Keep) {
                    m_Target += source;
                } else if (m_Target.GetNumber() != 0) {
                    // The source belongs to a component, so a copy is stripped; an empty target,
                    // below, can take the source and be stripped in place.
                    GCloud copy(source);
                    copy.SetType(0, 0.0f, 0.0f, nullptr);
                    m_Target += copy;
                } else {
                    m_Target += source;
                    m_Target.SetType(0, 0.0f, 0.0f, nullptr);
                }
            } else if (source.GetType() == 2 || source.GetType() == 3) {
                // Sources of type 2 or 3 are appended without the component's colour; the others
                // get it on a copy, which leaves the component's cloud unchanged.
                m_Target.SetColor(m_R, m_G, m_B, false);
                m_Target += source;
            } else {
                GCloud copy(source);
                copy.SetColor(comp.m_Red, comp.m_Green, comp.m_Blue, false);
                m_Target.SetColor(m_R, m_G, m_B, false);
                m_Target += copy;
            }
        } catch (...) {
        }
        Count(comp, weight, size);
    }

    void Finish()
    {
        // Red goes to the low byte and each channel is truncated, not rounded: 0.5 gives 127.5 and
        // is stored as 127.
        if (m_ColourOut)
            *m_ColourOut = static_cast<unsigned long>(static_cast<int>(m_R * 255.0f)) |
                           (static_cast<unsigned long>(static_cast<int>(m_G * 255.0f)) << 8) |
                           (static_cast<unsigned long>(static_cast<int>(m_B * 255.0f)) << 16);
        if (m_SizeOut) {
            // With no weight counted the mean is 0, and a mean below 1 gives way to the
            // preference's point size.
            float size = m_SizeN != 0.0 ? static_cast<float>(m_SizeSum / m_SizeN) : 0.0f;
            if (size < 1.0f)
                size = static_cast<float>(PrefGlobal.m_SizeSetOfPoints);
            *m_SizeOut = size;
        }
    }

private:
    bool SameColour(const DAspect& comp) const { return comp.m_Red == m_R && comp.m_Green == m_G && comp.m_Blue == m_B; }
    // The exact comparison goes on holding while the sources share one colour, because their
    // weighted mean, rounded back to float, is that same colour; a source of another colour moves
    // the mean and ends it.
    bool Straight(const DAspect& comp) const { return !m_Keep || m_Target.GetNumber() == 0 || SameColour(comp); }

    // Folds a source of weight w into the running means. With m_N 100 and red 1.0, a source of
    // weight 300 and red 0.2 gives (0.2 * 300 + 1.0 * 100) / 400 = 0.4, and m_N becomes 400.
    void Count(const DAspect& comp, double w, float size)
    {
        // The sum is tested because a first source of weight zero, such as an empty cloud, would
        // divide zero by zero.
        if ((m_Keep || m_ColourOut) && m_N + w > 0.0) {
            m_R = static_cast<float>((comp.m_Red * w + m_R * m_N) / (m_N + w));
            m_G = static_cast<float>((comp.m_Green * w + m_G * m_N) / (m_N + w));
            m_B = static_cast<float>((comp.m_Blue * w + m_B * m_N) / (m_N + w));
            m_N += w;
        }
        if (m_SizeOut) {
            m_SizeSum += w * size;
            m_SizeN += w;
        }
    }

    GCloud& m_Target;
    bool m_Keep;
    unsigned long* m_ColourOut;
    float* m_SizeOut;
    float m_R = 0.0f, m_G = 0.0f, m_B = 0.0f;
    double m_N = 0.0;
    // The size is weighted by every source, also when no colour is asked.
    double m_SizeSum = 0.0;
    double m_SizeN = 0.0;
};

float MeshSize()
{
    return static_cast<float>(PrefGlobal.m_SizeSetOfPoints);
}

// A mesh sampled at step; its weight is its vertex count.
double SampleMesh(const GPolyhedron& mesh, float step, GCloud& into)
{
    // The step changes the points but not the weight: a mesh of 8 vertices sampled into 10000
    // points still counts as 8.
    mesh.Sample(step, into);
    return static_cast<double>(mesh.m_Vertices.GetCount());
}

double SampleSurf(const GSurf& set, float step, GCloud& into)
{
    // The merged mesh is owned here and freed on return; when none comes back, nothing is added
    // and the weight is zero.
    std::unique_ptr<GPolyhedron> merged(set.GetPolyCompound(0, 0.0f, nullptr, nullptr, 0.0f));
    return merged ? SampleMesh(*merged, step, into) : 0.0;
}

double LineVertices(const GMultiLine& line, GCloud& into)
{
    into += line;
    return static_cast<double>(line.GetNumber());
}

double SetVertices(const TableSimpleOf<GMultiLine>& lines, GCloud& into)
{
    double n = 0.0;
    for (unsigned long i = 0; i < lines.m_Count; ++i)
        if (const GMultiLine* line = lines.GetAt(i))
            n += LineVertices(*line, into);
    return n;
}

// The display meshes of a CAD surface component: one sampled directly,
// several merged into a temporary mesh first, which is freed afterwards.
double SampleCad(VtnDT_Surface& comp, float step, GCloud& into)
{
    // Only the meshes are used; the four line tables are there because the call asks for them.
    TableSimpleOf<GPolyhedron> meshes;
    TableSimpleOf<GMultiLine> a, b, c, d;
    comp.DisplayListGet(meshes, a, b, c, d, nullptr);
    if (meshes.m_Count == 0)
        return 0.0;
    if (meshes.m_Count == 1)
        return SampleMesh(*meshes.GetAt(0), step, into);
    // The copies are released by DeleteAll once AddCompound has used them; the meshes obtained
    // from the component are not deleted here.
    TableSimpleOf<GPolyhedron> copies;
    for (unsigned long i = 0; i < meshes.m_Count; ++i)
        copies.RecordNewElm_I(dynamic_cast<GPolyhedron*>(meshes.GetAt(i)->GetCopy()));
    GPolyhedron merged;
    merged.AddCompound(copies, 0, nullptr);
    copies.DeleteAll();
    return SampleMesh(merged, step, into);
}

}  // namespace

// Appends the selected components of the kinds set in the mask and returns how many points were
// added. Kinds 0x14, for instance, takes polylines and polyline sets (0x4) and clouds (0x10).
// Colour and pointSize are read as starting values and overwritten with the averages, so a second
// call with the same variables continues from them.
int DCompTree::GetCloudFromSel(GCloud& cloud, unsigned long kinds, float step, int keepColours, unsigned long* colour,
                               float* pointSize)
{
    VtnCursor wait(VTN_WAIT_CURSOR);
    const unsigned long before = cloud.GetNumber();
    Gathering gathering(cloud, keepColours, colour, pointSize);
    if (kinds & 0x1)
        for (unsigned long i = 0; i < m_SelPoly.m_Count; ++i)
            if (DPolyhedron* c = m_SelPoly.GetAt(i); c && c->m_Entity)
                gathering.AddPoints(*c, [&](GCloud& into) { return SampleMesh(*c->m_Entity, step, into); }, MeshSize());
    // Surfaces are taken from last to first, which sets the order of their points in the cloud.
    if (kinds & 0x2)
        for (unsigned long i = m_SelSurf.m_Count; i-- > 0;)
            if (DSurf* c = m_SelSurf.GetAt(i); c && c->m_Entity)
                gathering.AddPoints(*c, [&](GCloud& into) { return SampleSurf(*c->m_Entity, step, into); }, MeshSize());
    if (kinds & 0x4) {
        for (unsigned long i = 0; i < m_SelMultiLine.m_Count; ++i)
            if (DMultiLine* c = m_SelMultiLine.GetAt(i); c && c->m_Entity)
                gathering.AddPoints(*c, [&](GCloud& into) { return LineVertices(*c->m_Entity, into); }, c->m_PointSize);
        for (unsigned long i = 0; i < m_SelSetMultiLine.m_Count; ++i)
            if (DSetMultiLine* c = m_SelSetMultiLine.GetAt(i); c && c->m_Lines)
                gathering.AddPoints(*c, [&](GCloud& into) { return SetVertices(*c->m_Lines, into); }, c->m_PointSize);
    }
    if (kinds & 0x8)
        for (unsigned long i = 0; i < m_SelPoint.m_Count; ++i)
            if (DPoint* c = m_SelPoint.GetAt(i); c && c->m_Entity)
                gathering.AddPoint(*c, *c->m_Entity, c->m_PointSize);
    if (kinds & 0x10)
        for (unsigned long i = 0; i < m_SelCloud.m_Count; ++i)
            if (DCloud* c = m_SelCloud.GetAt(i); c && c->m_Entity)
                gathering.AddCloud(*c, *c->m_Entity, c->m_PointSize);
    if (kinds & (0x200 | 0x400 | 0x800))
        for (unsigned long i = 0; i < m_SelCADSurf.m_Count; ++i)
            if (VtnDT_Surface* c = m_SelCADSurf.GetAt(i); c && c->m_Object)
                gathering.AddPoints(*c, [&](GCloud& into) { return SampleCad(*c, step, into); }, MeshSize());
    gathering.Finish();
    return static_cast<int>(cloud.GetNumber() - before);
}

namespace {

// Runs one source through a Gathering over a new cloud, which the caller then owns. An absent
// source returns null and leaves colour and size untouched; one that yields no points still gives
// an empty cloud. As the cloud starts empty, the caller's starting values carry no weight.
template <class Add>
GCloud* OneSource(bool present, int keep, unsigned long* colour, float* size, Add add)
{
    if (!present)
        return nullptr;
    VtnCursor wait(VTN_WAIT_CURSOR);
    std::unique_ptr<GCloud> cloud(new GCloud(0));
    Gathering gathering(*cloud, keep, colour, size);
    add(gathering);
    gathering.Finish();
    return cloud.release();
}

}  // namespace

// The presence test is evaluated before add is called, so the lambda may dereference the entity.
GCloud* DCompTree::GetCloudsFromPoly(DPolyhedron* comp, float step, int keep, unsigned long* colour, float* size)
{
    return OneSource(comp && comp->m_Entity, keep, colour, size, [&](Gathering& g) {
        g.AddPoints(*comp, [&](GCloud& into) { return SampleMesh(*comp->m_Entity, step, into); }, MeshSize());
    });
}

GCloud* DCompTree::GetCloudsFromMultiLine(DMultiLine* comp, float, int keep, unsigned long* colour, float* size)
{
    return OneSource(comp && comp->m_Entity, keep, colour, size, [&](Gathering& g) {
        g.AddPoints(*comp, [&](GCloud& into) { return LineVertices(*comp->m_Entity, into); }, comp->m_PointSize);
    });
}

// Keep decides here whether the cloud's type survives: with it the source is appended as it is,
// without it the result is brought to type 0.
GCloud* DCompTree::GetCloudsFromCloud(DCloud* comp, float, int keep, unsigned long* colour, float* size)
{
    return OneSource(comp && comp->m_Entity, keep, colour, size,
                     [&](Gathering& g) { g.AddCloud(*comp, *comp->m_Entity, comp->m_PointSize); });
}

GCloud* DCompTree::GetCloudsFromSurf(DSurf* comp, float step, int keep, unsigned long* colour, float* size)
{
    return OneSource(comp && comp->m_Entity, keep, colour, size, [&](Gathering& g) {
        g.AddPoints(*comp, [&](GCloud& into) { return SampleSurf(*comp->m_Entity, step, into); }, MeshSize());
    });
}

GCloud* DCompTree::GetCloudsFromSetMultiLine(DSetMultiLine* comp, float, int keep, unsigned long* colour, float* size)
{
    return OneSource(comp && comp->m_Lines, keep, colour, size, [&](Gathering& g) {
        g.AddPoints(*comp, [&](GCloud& into) { return SetVertices(*comp->m_Lines, into); }, comp->m_PointSize);
    });
}
