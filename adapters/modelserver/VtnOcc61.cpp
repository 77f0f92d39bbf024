// A stand-in for the modelling library: "ImportModel" reads an IGES or STEP
// file through the CAD library's reader and turns it into surface sets whose
// faces are meshes (tessellated at the requested deviation), with the face
// borders as curves, and wires for the free edges.
#include <cmath>
#include <vector>

#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Polygon3D.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <BRep_Builder.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <BRepAdaptor_Curve.hxx>

#include "cad/exchange/VtnStepIgesModel.h"
#include "core/measure/GSurf.h"
#include "core/measure/GWire.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnString.h"

namespace {

void Error(char16_t* errorText, const char* text)
{
    if (errorText)
        VtnString::CharToWide_s(errorText, 201, text);
}

// Appends the points in order and returns the line it was given, so a call can create a GMultiLine
// or a GWire and hand it to a table in one expression.
GMultiLine* Line(const std::vector<gp_Pnt>& points, GMultiLine* line)
{
    for (const gp_Pnt& p : points)
        line->InsertLast(GPointDouble(p.X(), p.Y(), p.Z()), 0.0f);
    return line;
}

// The mesh of one face, in the model's coordinates; null when the face
// has no triangulation.
GPolyhedron* FaceMesh(const TopoDS_Face& face)
{
    // The CAD library keeps the nodes of a triangulation in the face's own frame and gives the
    // placement separately through where. Each node has to go through that transformation, or the
    // faces of a placed part would land in the wrong position.
    TopLoc_Location where;
    const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, where);
    if (tri.IsNull() || tri->NbTriangles() == 0)
        return nullptr;
    const gp_Trsf move = where.Transformation();
    std::vector<double> xyz;
    for (int i = 1; i <= tri->NbNodes(); ++i) {
        const gp_Pnt p = tri->Node(i).Transformed(move);
        xyz.insert(xyz.end(), {p.X(), p.Y(), p.Z()});
    }
    // A reversed face uses its triangles in the opposite sense, so two corners are exchanged to
    // turn the normal round. With the change from the library's 1-based nodes to a 0-based index,
    // triangle (1, 2, 3) becomes 0, 2, 1 on a reversed face and 0, 1, 2 otherwise.
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    std::vector<int32_t> index;
    for (int i = 1; i <= tri->NbTriangles(); ++i) {
        int a, b, c;
        tri->Triangle(i).Get(a, b, c);
        if (reversed)
            std::swap(b, c);
        index.insert(index.end(), {a - 1, b - 1, c - 1});
    }
    long suppressed = 0;
    TableSimpleOf<GPolyhedron>* pieces =
        GPolyhedron::ReadGlPoly(xyz.data(), 1, long(xyz.size() / 3), index.data(), 1, long(index.size() / 3),
                                false, static_cast<char*>(nullptr), suppressed, nullptr, 0.0f);
    if (!pieces)
        return nullptr;
    GPolyhedron* mesh = nullptr;
    if (pieces->m_Count > 0) {
        // A face is one piece; should it come apart, its pieces stay one mesh.
        mesh = pieces->GetAt(0);
        for (unsigned long i = 1; i < pieces->m_Count; ++i)
            delete pieces->GetAt(i);
    }
    pieces->Clear();
    delete pieces;
    return mesh;
}

// The points of an edge on the triangulation of a face it bounds, or on
// its own curve when the face has none.
std::vector<gp_Pnt> EdgePoints(const TopoDS_Edge& edge, const TopoDS_Face* face, double deviation)
{
    std::vector<gp_Pnt> points;
    // Taking the border from the nodes of the face's triangulation makes it run exactly through
    // mesh vertices. Points sampled on the curve need not coincide with the mesh, so that way is
    // left for edges without a face or without a polygon on its triangulation.
    if (face) {
        TopLoc_Location where;
        const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(*face, where);
        if (!tri.IsNull()) {
            const Handle(Poly_PolygonOnTriangulation) on = BRep_Tool::PolygonOnTriangulation(edge, tri, where);
            if (!on.IsNull()) {
                const gp_Trsf move = where.Transformation();
                for (int i = 1; i <= on->NbNodes(); ++i)
                    points.push_back(tri->Node(on->Node(i)).Transformed(move));
                return points;
            }
        }
    }
    // A degenerated edge, such as the pole of a sphere, has no curve in space to sample. The
    // callers drop the empty list, since they want at least two points.
    if (BRep_Tool::Degenerated(edge))
        return points;
    try {
        BRepAdaptor_Curve curve(edge);
        GCPnts_TangentialDeflection sampler(curve, deviation, 0.5);
        for (int i = 1; i <= sampler.NbPoints(); ++i)
            points.push_back(sampler.Value(i));
    } catch (const Standard_Failure&) {
        points.clear();
    }
    return points;
}

// One surface set of the faces of a shape: face meshes, free borders
// (edges of one face) and shared borders (edges of two).
GSurf* Surface(const TopoDS_Shape& shape, double deviation)
{
    auto* surf = new GSurf;
    surf->m_Deviation = float(deviation);
    for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next())
        if (GPolyhedron* mesh = FaceMesh(TopoDS::Face(f.Current())))
            surf->Group(GSurf::Faces).m_Children.RecordNewElm_I(mesh);
    // The map lists a face once per edge, so the number of faces around an edge decides its kind.
    // A box has 12 edges with two faces each and gets no free edge, so m_Closed is 3; a lone
    // square has four edges with one face each, and m_Closed is 1.
    TopTools_IndexedDataMapOfShapeListOfShape faces;
    TopExp::MapShapesAndUniqueAncestors(shape, TopAbs_EDGE, TopAbs_FACE, faces);
    bool freeEdge = false;
    for (int i = 1; i <= faces.Extent(); ++i) {
        const TopoDS_Edge& edge = TopoDS::Edge(faces.FindKey(i));
        const TopTools_ListOfShape& around = faces.FindFromIndex(i);
        if (BRep_Tool::Degenerated(edge) || around.IsEmpty())
            continue;
        const TopoDS_Face face = TopoDS::Face(around.First());
        const std::vector<gp_Pnt> points = EdgePoints(edge, &face, deviation);
        if (points.size() < 2)
            continue;
        // A seam bounds one face twice and is shared all the same.
        const bool free = around.Extent() == 1 && !BRep_Tool::IsClosed(edge, face);
        freeEdge = freeEdge || free;
        surf->Group(free ? GSurf::FreeEdges : GSurf::SharedEdges).m_Children.RecordNewElm_I(Line(points, new GMultiLine));
    }
    surf->m_Closed = freeEdge ? 1 : 3;
    return surf;
}

}  // namespace

// Returns 0 and hands the new group to the caller through result. Otherwise result stays null and
// the code tells why: 1 for a missing file or result pointer, the reader's own code when reading
// fails, 8 for a CAD library failure while meshing or converting, 3 when the shape gave nothing to
// show. An E_Exception is not turned into a code but passed on once the group is deleted.
extern "C" __attribute__((visibility("default"))) long ImportModel(const char16_t* file, const char16_t*,
                                                                    const char16_t*, float value, long, long,
                                                                    long kind, GGroup** result,
                                                                    Thermometer* progress, char16_t* errorText)
{
    if (result)
        *result = nullptr;
    if (!file || !result)
        return 1;
    ThermProgress steps(progress, VtnString("Loading IGES file..."), 4);
    TopoDS_Shape shape;
    const VtnStepIgesModel::Result read =
        VtnStepIgesModel::ReadFile(VtnString(file).ToUtf8(), VtnStepIgesModel::Kind(kind), shape);
    if (read != VtnStepIgesModel::Read)
        return long(read);
    steps.Progress(1, 3);
    double deviation = value;
    // Written so that NaN takes the default as well as zero and negative values. The default is a
    // thousandth of the bounding box diagonal: a box of 300 by 400 by 0 has a diagonal of 500 and
    // is meshed at about 0.5.
    if (!(deviation > 0)) {
        Bnd_Box box;
        BRepBndLib::Add(shape, box);
        deviation = box.IsVoid() ? 0.1 : 0.001 * std::sqrt(box.SquareExtent());
    }
    auto* group = new GGroup(1);
    try {
        // Meshing stores the triangulation on the shape itself, where Surface and EdgePoints look
        // for it, so it has to come before them.
        BRepMesh_IncrementalMesh mesher(shape, deviation, false, 0.5, true);
        steps.Progress(1, 3);
        // One surface set per solid, per shell outside solids and for the
        // faces outside shells; free edges become wires.
        TopTools_IndexedMapOfShape inSolid, inShell;
        for (TopExp_Explorer s(shape, TopAbs_SOLID); s.More(); s.Next()) {
            TopExp::MapShapes(s.Current(), TopAbs_FACE, inSolid);
            group->m_Children.RecordNewElm_I(Surface(s.Current(), deviation));
        }
        // The third argument leaves out shells inside solids; without it the faces of a solid
        // would be turned out a second time.
        for (TopExp_Explorer s(shape, TopAbs_SHELL, TopAbs_SOLID); s.More(); s.Next()) {
            TopExp::MapShapes(s.Current(), TopAbs_FACE, inShell);
            group->m_Children.RecordNewElm_I(Surface(s.Current(), deviation));
        }
        BRep_Builder builder;
        TopoDS_Compound loose;
        builder.MakeCompound(loose);
        bool anyLoose = false;
        for (TopExp_Explorer f(shape, TopAbs_FACE, TopAbs_SHELL); f.More(); f.Next()) {
            builder.Add(loose, f.Current());
            anyLoose = true;
        }
        // Without this check a file that has no loose faces would still get an empty surface set,
        // and the test for an empty group below would never succeed.
        if (anyLoose)
            group->m_Children.RecordNewElm_I(Surface(loose, deviation));
        for (TopExp_Explorer e(shape, TopAbs_EDGE, TopAbs_FACE); e.More(); e.Next()) {
            const std::vector<gp_Pnt> points = EdgePoints(TopoDS::Edge(e.Current()), nullptr, deviation);
            if (points.size() >= 2)
                group->m_Children.RecordNewElm_I(Line(points, new GWire));
        }
        steps.Progress(1, 3);
    } catch (const E_Exception&) {
        delete group;
        throw;
    } catch (const Standard_Failure& failure) {
        delete group;
        Error(errorText, failure.GetMessageString());
        return 8;
    }
    if (group->m_Children.m_Count == 0) {
        delete group;
        return 3;
    }
    *result = group;
    return 0;
}
