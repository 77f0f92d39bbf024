// A small stand-in for the CAD library, built by the tests and loaded by
// the scene library's binding like the real one: the classes of the shared
// CAD headers with one number each (saved, loaded, drawn as a segment from
// the origin along x, picked through that segment), and the twenty exported
// functions.
#include <cstdint>
#include <cstring>

#include "cad/geometry/GC3d_Circle.h"
#include "cad/geometry/GC3d_Trimmed.h"
#include "cad/geometry/GS_Sphere.h"
#include "cad/topology/GTopology.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/ReadWrite.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

GShape::~GShape() = default;
GC3d_Curve::~GC3d_Curve() = default;
GC3d_Conic::~GC3d_Conic() = default;
GC3d_Circle::~GC3d_Circle() = default;
GC3d_Trimmed::~GC3d_Trimmed() = default;
GS_Surface::~GS_Surface() = default;
GS_Sphere::~GS_Sphere() = default;
GTopology::~GTopology() = default;
short GTopology::Invert()
{
    m_Orientation = m_Orientation == 2 ? 1 : 2;
    return 0;
}
GT_Edge::~GT_Edge() = default;
GT_Wire::~GT_Wire() = default;
GT_Face::~GT_Face() = default;
GT_Shell::~GT_Shell() = default;
GT_Compound::~GT_Compound() = default;

namespace {

// A test program holds its own copy of the core (with its own memory
// pools), so what a pick allocates must come from the program's copy: the
// program hands in the routines that answer for a polyline and that hand
// the cached polylines over in the caller's table.
long (*g_Pick)(GMultiLine& line, GCompSel& pick) = nullptr;
long (*g_InRect)(GMultiLine& line, GMultiLine& polygon, long mode, unsigned long kinds) = nullptr;
void (*g_Append)(TableSimpleOf<GMultiLine>& table, GMultiLine* line) = nullptr;
// The meshes of a shell's faces, made, handed over and freed by the program
// for the same reason (see FakeShape10_SetMeshes); without them a shell has
// no meshes.
GPolyhedron* (*g_MakeFaceMesh)(int face) = nullptr;
void (*g_AppendMesh)(TableSimpleOf<GPolyhedron>& table, GPolyhedron* mesh) = nullptr;
void (*g_FreeMesh)(GPolyhedron* mesh) = nullptr;

// What every fake object shares: its number and one cached polyline.
template <class Base, short Type, class Self>
class Fake : public Base {
public:
    Fake() = default;
    Fake(const Fake& other) : GComp(other), GShape(), GTopology(), Base(), m_Value(other.m_Value) {}
    ~Fake() override
    {
        delete m_Cache;
        FreeMeshes();
    }
    void FreeMeshes()
    {
        for (int face = 0; face < m_MeshCount; ++face)
            if (g_FreeMesh)
                g_FreeMesh(m_Meshes[face]);
        m_MeshCount = 0;
    }
    long BinSave(ReadWrite&, Thermometer*, char*) override { return 1; }
    long BinRead(ReadWrite&, Thermometer*, char*) override { return 1; }
    GComp* GetCopy() const override { return new Self(static_cast<const Self&>(*this)); }
    void operator+=(const GVector3& v) override { m_Value += v.x; }
    void operator*=(const Matrix3x4&) override {}
    using Base::IsSelected;
    void* OptimStruct(short) override { return nullptr; }
    // Picks and rectangles answer from the cached polyline, as the real
    // library answers from its discretisation, through the test's own
    // routines (see FakeShape10_SetPick).
    long IsSelected(GCompSel& pick) override;
    long IsSelected(GMultiLine& polygon, long mode, unsigned long kinds) override;
    short TypeGet() override { return Type; }
    short DiscretGet(TableSimpleOf<GMultiLine>* lines, TableSimpleOf<GMultiLine>* freeEdges, TableSimpleOf<GMultiLine>*,
                     TableSimpleOf<GMultiLine>*, TableSimpleOf<GMultiLine>*, TableSimpleOf<GPolyhedron>* meshes,
                     float deflection, float, float, short, short, short mode, Thermometer*) override
    {
        if (mode == 2) {
            delete m_Cache;
            m_Cache = nullptr;
            FreeMeshes();
            this->m_CachedDeflection = -1e10f;
            ++m_Frees;
            return 0;
        }
        if (mode != 1)
            return 2;
        if (!m_Cache || this->m_CachedDeflection != deflection) {
            delete m_Cache;
            m_Cache = new GMultiLine();
            m_Cache->InsertLast(GPointDouble(0, 0, 0), -1.0f);
            m_Cache->InsertLast(GPointDouble(m_Value, 0, 0), -1.0f);
            this->m_CachedDeflection = deflection;
            ++m_Computations;
        }
        if (Type == GT_TYPE_SHELL && meshes && g_MakeFaceMesh && g_AppendMesh) {
            if (m_MeshCount == 0)
                for (int face = 0; face < 6; ++face)
                    m_Meshes[m_MeshCount++] = g_MakeFaceMesh(face);
            for (int face = 0; face < m_MeshCount; ++face)
                g_AppendMesh(*meshes, m_Meshes[face]);
        }
        TableSimpleOf<GMultiLine>* target = lines ? lines : freeEdges;
        if (target && g_Append)
            g_Append(*target, m_Cache);
        else if (target)
            target->RecordNewElm_I(m_Cache);
        return 0;
    }
    long Save(ReadWrite& s)
    {
        return s.WriteNext(&m_Value, sizeof m_Value) || s.WriteNext(&this->m_StoreDiscretisation, 1);
    }
    long Load(ReadWrite& s)
    {
        return s.ReadNext(&m_Value, sizeof m_Value) || s.ReadNext(&this->m_StoreDiscretisation, 1);
    }

    double m_Value = 1.0;
    GMultiLine* m_Cache = nullptr;
    int m_Computations = 0;
    int m_Frees = 0;
    GPolyhedron* m_Meshes[6] = {};
    int m_MeshCount = 0;
};

template <class Base, short Type, class Self>
long Fake<Base, Type, Self>::IsSelected(GCompSel& pick)
{
    // Without the program's routines, the core the library sees answers
    // (test programs that export their own core to it).
    if (!m_Cache || !(g_Pick ? g_Pick(*m_Cache, pick) : m_Cache->IsSelected(pick)))
        return 0;
    pick.m_SelComp = this;
    return 1;
}
template <class Base, short Type, class Self>
long Fake<Base, Type, Self>::IsSelected(GMultiLine& polygon, long mode, unsigned long kinds)
{
    return m_Cache && g_InRect ? g_InRect(*m_Cache, polygon, mode, kinds) : 0;
}

// What the fake curves and surfaces share: nothing to save or move.
template <class Base, short Type>
class FakeGeometry : public Base {
public:
    long BinSave(ReadWrite&, Thermometer*, char*) override { return 1; }
    long BinRead(ReadWrite&, Thermometer*, char*) override { return 1; }
    void operator+=(const GVector3&) override {}
    void operator*=(const Matrix3x4&) override {}
    void* OptimStruct(short) override { return nullptr; }
    short TypeGet() override { return Type; }
};
// A circle of the given diameter in the plane z = 0 through the origin,
// centred on the x axis.
class FakeCircle : public FakeGeometry<GC3d_Circle, GT_CURVE_CIRCLE> {
public:
    explicit FakeCircle(double diameter) : m_Diameter(diameter) {}
    GComp* GetCopy() const override { return new FakeCircle(m_Diameter); }
    double LengthGet() override { return 3.14159265358979 * m_Diameter; }
    GPointDouble CenterGet() override { return GPointDouble(m_Diameter / 2.0, 0.0, 0.0); }
    GVector3 NormalGet() override { return GVector3(0.0, 0.0, 1.0); }
    double RadiusGet() override { return m_Diameter / 2.0; }
    double m_Diameter;
};
// An arc of a unit circle between two points.
class FakeArc : public FakeGeometry<GC3d_Trimmed, GT_CURVE_ARC> {
public:
    FakeArc(const GPointDouble& a, const GPointDouble& b) : m_A(a), m_B(b), m_Basis(1.0) {}
    GComp* GetCopy() const override { return new FakeArc(m_A, m_B); }
    double LengthGet() override { return 1.0; }
    GC3d_Curve* BasisCurveGet() override { return &m_Basis; }
    GPointDouble FirstPointGet() override { return m_A; }
    GPointDouble LastPointGet() override { return m_B; }
    GPointDouble m_A, m_B;
    FakeCircle m_Basis;
};
class FakeSphere : public FakeGeometry<GS_Sphere, GT_SURFACE_SPHERE> {
public:
    GComp* GetCopy() const override { return new FakeSphere(); }
    GPointDouble CenterGet() override { return GPointDouble(1.0, 2.0, 3.0); }
    double RadiusGet() override { return 4.0; }
};

// An edge is a circle of diameter m_Value through the origin and (m_Value,
// 0, 0), its two ends; the middle of its parameter range is its top. The
// edges of a wire lie on arcs.
class FakeEdge : public Fake<GT_Edge, GT_TYPE_EDGE, FakeEdge> {
public:
    FakeEdge()
    {
        m_EndPoint = GPointDouble(m_Value, 0, 0);
        m_Curve3d = new FakeCircle(m_Value);
    }
    FakeEdge(const GPointDouble& start, const GPointDouble& end)
    {
        m_StartPoint = start;
        m_EndPoint = end;
        m_Curve3d = new FakeArc(start, end);
    }
    FakeEdge(const FakeEdge& other) : GComp(other), GShape(), GTopology(), Fake(other), m_CurveType(other.m_CurveType)
    {
        m_StartPoint = other.m_StartPoint;
        m_EndPoint = other.m_EndPoint;
        m_Curve3d = other.m_Curve3d ? dynamic_cast<GC3d_Curve*>(other.m_Curve3d->GetCopy()) : nullptr;
    }
    ~FakeEdge() override { delete m_Curve3d; }
    short CurveTypeGet() override { return m_CurveType; }
    bool CurveMiddleGet(GPointDouble& middle) override
    {
        middle = GPointDouble(m_Value / 2.0, m_Value / 2.0, 0.0);
        return true;
    }
    bool CircleCentreGet(GPointDouble& centre) override
    {
        if (m_CurveType != GT_CURVE_CIRCLE)
            return false;
        centre = GPointDouble(m_Value / 2.0, 0.0, 0.0);
        return true;
    }
    short m_CurveType = GT_CURVE_CIRCLE;
};
// A wire of three edges in a row along x, thirds of its polyline.
class FakeWire : public Fake<GT_Wire, GT_TYPE_WIRE, FakeWire> {
public:
    FakeWire()
    {
        for (int i = 0; i < 3; ++i)
            m_Edges[i] = new FakeEdge(GPointDouble(i / 3.0, 0, 0), GPointDouble((i + 1) / 3.0, 0, 0));
    }
    FakeWire(const FakeWire& other) : GComp(other), GShape(), GTopology(), Fake(other)
    {
        for (int i = 0; i < 3; ++i)
            m_Edges[i] = new FakeEdge(*other.m_Edges[i]);
    }
    ~FakeWire() override
    {
        for (FakeEdge* e : m_Edges)
            delete e;
    }
    unsigned int EdgeCountGet() override { return 3; }
    GT_Edge* EdgeGet(unsigned int index) override { return index < 3 ? m_Edges[index] : nullptr; }
    FakeEdge* m_Edges[3];
};
class FakeShell : public Fake<GT_Shell, GT_TYPE_SHELL, FakeShell> {
public:
    unsigned int FaceCountGet() override { return 6; }
    short IsClosed() override { return 1; }
};
// A face of three wires (an outer one and two inner ones), numbered 1, 2
// and 3 in the face's order.
class FakeFace : public Fake<GT_Face, GT_TYPE_FACE, FakeFace> {
public:
    FakeFace()
    {
        m_Surface = new FakeSphere();
        for (int i = 0; i < 3; ++i) {
            auto* wire = new FakeWire();
            wire->m_Value = i + 1;
            m_Wires.RecordNewElm_I(wire);
        }
    }
    FakeFace(const FakeFace& other) : GComp(other), GShape(), GTopology(), Fake(other)
    {
        m_Surface = new FakeSphere();
        for (unsigned long i = 0; i < other.m_Wires.m_Count; ++i)
            m_Wires.RecordNewElm_I(new FakeWire(*static_cast<FakeWire*>(other.m_Wires.GetAt(i))));
    }
    ~FakeFace() override
    {
        delete m_Surface;
        for (unsigned long i = 0; i < m_Wires.m_Count; ++i)
            delete static_cast<FakeWire*>(m_Wires.GetAt(i));
    }
};
class FakeCompound : public Fake<GT_Compound, GT_TYPE_COMPOUND, FakeCompound> {};

// The fake objects' numbers, reached from the interface classes through
// the library's own type information.
template <class F, class T>
long SaveAs(T* o, ReadWrite& s)
{
    F* f = dynamic_cast<F*>(o);
    return f ? f->Save(s) : 1;
}
template <class F, class T>
long LoadAs(T* o, ReadWrite& s)
{
    F* f = dynamic_cast<F*>(o);
    return f ? f->Load(s) : 1;
}

unsigned int g_CompoundCount = 0;

}  // namespace

FAKE_EXPORT short GShape_BoundingBoxGet(GShape* shape, GPointDouble& min, GPointDouble& max, short)
{
    min = GPointDouble(0, 0, 0);
    max = GPointDouble(1, 1, 1);
    if (auto* t = dynamic_cast<GTopology*>(shape))
        max.x = t->m_CachedDeflection;  // something of the object's own
    return 0;
}
FAKE_EXPORT void FakeShape10_SetMeshes(GPolyhedron* (*make)(int), void (*append)(TableSimpleOf<GPolyhedron>&, GPolyhedron*),
                                       void (*free)(GPolyhedron*))
{
    g_MakeFaceMesh = make;
    g_AppendMesh = append;
    g_FreeMesh = free;
}

FAKE_EXPORT void FakeShape10_SetPick(long (*pick)(GMultiLine&, GCompSel&),
                                     long (*inRect)(GMultiLine&, GMultiLine&, long, unsigned long),
                                     void (*append)(TableSimpleOf<GMultiLine>&, GMultiLine*))
{
    g_Pick = pick;
    g_InRect = inRect;
    g_Append = append;
}
FAKE_EXPORT short GTopology_Invert(GTopology* t)
{
    return t->Invert();
}
FAKE_EXPORT GT_Edge* GT_Edge_Ctor0()
{
    return new FakeEdge();
}
FAKE_EXPORT long GT_Edge_LoadFromExternalFile(GT_Edge* o, ReadWrite& s, Thermometer*, char*)
{
    return LoadAs<FakeEdge>(o, s);
}
FAKE_EXPORT long GT_Edge_SaveInExternalFile(GT_Edge* o, ReadWrite& s, Thermometer*, char*)
{
    return SaveAs<FakeEdge>(o, s);
}
FAKE_EXPORT GT_Wire* GT_Wire_Ctor0()
{
    return new FakeWire();
}
// An open wire has no closing edge.
FAKE_EXPORT GT_Edge* GT_Wire_IsClosed(GT_Wire*)
{
    return nullptr;
}
FAKE_EXPORT long GT_Wire_LoadFromExternalFile(GT_Wire* o, ReadWrite& s, Thermometer*, char*)
{
    return LoadAs<FakeWire>(o, s);
}
FAKE_EXPORT long GT_Wire_SaveInExternalFile(GT_Wire* o, ReadWrite& s, Thermometer*, char*)
{
    return SaveAs<FakeWire>(o, s);
}
FAKE_EXPORT GT_Face* GT_Face_Ctor0()
{
    return new FakeFace();
}
FAKE_EXPORT long GT_Face_LoadFromExternalFile(GT_Face* o, ReadWrite& s, Thermometer*, char*)
{
    return LoadAs<FakeFace>(o, s);
}
FAKE_EXPORT long GT_Face_SaveInExternalFile(GT_Face* o, ReadWrite& s, Thermometer*, char*)
{
    return SaveAs<FakeFace>(o, s);
}
FAKE_EXPORT GT_Shell* GT_Shell_Ctor0()
{
    return new FakeShell();
}
FAKE_EXPORT long GT_Shell_LoadFromExternalFile(GT_Shell* o, ReadWrite& s, Thermometer*, char*)
{
    return LoadAs<FakeShell>(o, s);
}
FAKE_EXPORT long GT_Shell_SaveInExternalFile(GT_Shell* o, ReadWrite& s, Thermometer*, char*)
{
    return SaveAs<FakeShell>(o, s);
}
FAKE_EXPORT GT_Compound* GT_Compound_Ctor0()
{
    return new FakeCompound();
}
FAKE_EXPORT unsigned int GT_Compound_GetNumber(const GT_Compound*)
{
    return g_CompoundCount;
}
FAKE_EXPORT long GT_Compound_LoadFromExternalFile(GT_Compound* o, ReadWrite& s, Thermometer*, char*)
{
    return LoadAs<FakeCompound>(o, s);
}
FAKE_EXPORT long GT_Compound_SaveInExternalFile(GT_Compound* o, ReadWrite& s, Thermometer*, char*)
{
    return SaveAs<FakeCompound>(o, s);
}
FAKE_EXPORT unsigned long GT_Compound_Append_List(GT_Compound*, TableSimpleOf<GTopology>& list, short, short,
                                                  Thermometer*)
{
    g_CompoundCount += static_cast<unsigned int>(list.m_Count);
    return list.m_Count;
}
