/*
 * Deforms a local zone of a mesh, bounded by a line or a circle, and joins the result to the
 * untouched rest. The constructors set up an optional rotation and a StretchLocalZ engine working
 * in the rotated frame; those given a mesh also split it into m_Zone and m_Outside, by cutting
 * along the draped boundary or by selecting triangles. SetDeform must come before the pointwise
 * GetDeform, while the GetDeform that returns a mesh calls it itself, moves a copy of the zone and
 * fuses it with the outside. The zone, its refinement and the cut lines are kept between calls, so
 * repeated deformations start from the same undeformed shape.
 */
#include "core/meshlines/StretchLocal.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshops/RemeshSupport.h"
#include "core/meshops/StretchLocalZ.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"

namespace {

bool Finite(const GPointDouble& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool Finite(const GVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool FiniteLine(const GMultiLine& line)
{
    // An empty line passes, so callers needing a minimum number of vertices must test for it
    // themselves.
    for (unsigned long i = 0; i < line.GetNumber(); ++i)
        if (!Finite(*line.GetElm(i)))
            return false;
    return true;
}

// One mesh from several: the first with the others moved into it (the merge
// deletes them); an empty new mesh for none.
GPolyhedron* Merge(std::vector<GPolyhedron*>& meshes)
{
    if (meshes.empty())
        return new GPolyhedron();
    // A single mesh is handed back as it is, without a copy. In every case the result belongs to
    // the caller.
    GPolyhedron* first = meshes.front();
    if (meshes.size() > 1) {
        TableSimpleOf<GPolyhedron> rest;
        for (std::size_t i = 1; i < meshes.size(); ++i)
            rest.RecordNewElm_I(meshes[i]);
        first->AddCompound(rest, 0, nullptr);
    }
    // The pointers are dropped because the merge has deleted the meshes behind them, apart from
    // the first, which is returned.
    meshes.clear();
    return first;
}

void DeleteMeshes(TableSimpleOf<GPolyhedron>* table)
{
    if (table)
        GPolyhedron::DestroyTable(table, 1);
}

// Destroys the meshes along with their table. Code that takes the meshes over must therefore Clear
// the table first, as CutZone and SelectZone do.
struct MeshesDeleter {
    void operator()(TableSimpleOf<GPolyhedron>* t) const { DeleteMeshes(t); }
};
// The same rule for polylines: the lines go with the table unless it is released, as PrepareZone
// does when it passes them to CutZone.
struct LinesDeleter {
    void operator()(TableSimpleOf<GMultiLine>* t) const
    {
        if (t)
            GMultiLine::DestroyTable(t, 1);
    }
};
using MeshesPtr = std::unique_ptr<TableSimpleOf<GPolyhedron>, MeshesDeleter>;
using LinesPtr = std::unique_ptr<TableSimpleOf<GMultiLine>, LinesDeleter>;

}  // namespace

// --------------------------------------------------------------- construction

StretchLocal::StretchLocal(const GPointDouble& centre, double radius, const GVector3* direction)
    : m_Centre(centre), m_Radius(radius)
{
    // Without a direction no frame is made, and ToLocal and ToWorld return their points unchanged.
    if (direction) {
        if (!Finite(*direction) || !(direction->Norm() > 0.0))
            return;
        SetFrame(*direction);
    }
    if (!Finite(centre) || std::isnan(radius))
        return;
    // The engine receives the centre in local coordinates, so the frame has to be in place before
    // this line.
    m_Engine = new StretchLocalZ(ToLocal(centre), radius);
    m_Invalid = m_Engine->IsInvalid() ? 1 : 0;
}

StretchLocal::StretchLocal(const GMultiLine& line, long planeFrame, long& status, GPointDouble* peak,
                           Thermometer* progress)
{
    // The status stays 1 on each early return and becomes 0 once the engine accepts the line.
    status = 1;
    m_Boundary = line;
    if (!FiniteLine(line))
        return;
    // SetPlaneFrame reads m_Boundary, which is why the line is stored first.
    if (planeFrame && !SetPlaneFrame())
        return;
    BuildLineEngine(line, peak, progress);
    status = m_Invalid ? 1 : 0;
}

StretchLocal::StretchLocal(const GMultiLine& line, long planeFrame, const GPolyhedron& mesh, float refinement,
                           long mode, long& status, GPolyhedron* outsideCopy, GPolyhedron* zoneCopy,
                           GMultiLine* drapedCopy, GPointDouble* peak, Thermometer* progress)
{
    // NoZone stands until PrepareWithMesh reports something else, so each early return means that
    // there is no zone.
    status = NoZone;
    ThermProgress steps(progress, "Preparing stretching operation", 100);
    m_Boundary = line;
    if (!FiniteLine(line) || !std::isfinite(refinement))
        return;
    if (planeFrame) {
        // With a plane frame the direction comes from the boundary's own normal. Without one, a
        // boundary with negative area about +z is reversed, so that its orientation agrees with
        // that axis before the engine is built.
        if (!SetPlaneFrame())
            return;
    } else if (m_Boundary.GetArea(GVector3(0.0, 0.0, 1.0)) < 0.0) {
        m_Boundary.Reverse();
    }
    {
        auto sub = RemeshSupport::SubRange(progress, 0.5f);
        BuildLineEngine(m_Boundary, peak, sub.get());
    }
    if (m_Invalid)
        return;
    // The engine comes first because a line it rejects makes the costlier work on the mesh
    // pointless.
    auto sub = progress ? std::make_unique<Thermometer>(0.9f, 1L, progress) : nullptr;
    PrepareWithMesh(mesh, refinement, mode, status, outsideCopy, zoneCopy, drapedCopy, peak, sub.get());
}

StretchLocal::StretchLocal(const GPointDouble& centre, double radius, GVector3* direction, const GPolyhedron& mesh,
                           float refinement, long mode, long& status, GPolyhedron* outsideCopy,
                           GPolyhedron* zoneCopy, GMultiLine* drapedCopy, GPointDouble* centreOut,
                           Thermometer* progress)
    : m_Centre(centre), m_Radius(radius)
{
    status = NoZone;
    ThermProgress steps(progress, "Preparing stretching operation", 20);
    const GVector3 up(0.0, 0.0, 1.0);
    const GVector3 dir = direction ? *direction : up;
    // Everything is checked before SetFrame, which divides by the length of the direction. Unlike
    // the constructor without a mesh, this one also demands a finite, positive radius.
    if (!Finite(centre) || !std::isfinite(radius) || !(radius > 0.0) || !Finite(dir) || !(dir.Norm() > 0.0) ||
        !std::isfinite(refinement))
        return;
    SetFrame(dir);
    // The circle across the direction, from the cloud fit with everything
    // given.
    GCloud cloud;
    cloud.AddPointInMemory(centre);
    cloud.AddPointInMemory(GPointDouble(0.0, 0.0, 0.0));
    // The fit takes its centre, axis and radius by reference, so it gets copies and the engine
    // below still uses the caller's exact values.
    GPointDouble c = centre;
    GVector3 axis = m_Direction;
    double r = radius;
    if (cloud.BestCircle(c, axis, r, 7, true, &m_Boundary, nullptr, nullptr) != 0)
        return;
    // The outline starts with the centre and a radius; the boundary is the
    // circle alone.
    m_Boundary.RemoveFirst();
    m_Engine = new StretchLocalZ(ToLocal(centre), radius);
    m_Invalid = m_Engine->IsInvalid() ? 1 : 0;
    if (m_Invalid)
        return;
    // centreOut serves as input as well: PrepareZone projects it onto the mesh and overwrites it
    // with the hit. It must hold the centre before that call, and it keeps the centre if the
    // projection misses.
    if (centreOut)
        *centreOut = centre;
    steps.Progress(1, 2);
    auto sub = progress ? std::make_unique<Thermometer>(0.9f, 1L, progress) : nullptr;
    PrepareWithMesh(mesh, refinement, mode, status, outsideCopy, zoneCopy, drapedCopy, centreOut, sub.get());
}

StretchLocal::~StretchLocal()
{
    // The object owns its meshes, lines, engine and frame through raw pointers, so each of them is
    // freed here.
    DeleteZone();
    delete m_Draped;
    delete m_Engine;
    delete m_Frame;
    DeleteCutLines();
}

// Callers must pass a direction of non-zero length. An earlier frame is replaced, but an engine
// already built on it is not converted, so the frame has to be settled before the engine.
void StretchLocal::SetFrame(const GVector3& direction)
{
    m_Direction = direction;
    m_Direction.SetNormed();
    delete m_Frame;
    m_Frame = new Matrix3x3();
    m_Frame->InitLandmarkZ(m_Direction);
    // A rotation: its inverse is its transpose.
    m_Inverse = m_Frame->Transpose();
}

bool StretchLocal::SetPlaneFrame()
{
    GVector3 normal;
    GPointDouble origin;
    // Fewer than three vertices define no plane, and a result of 2 from GetNormal is treated as a
    // failure too. In both cases the frame is left as it was.
    if (m_Boundary.GetNumber() < 3 || m_Boundary.GetNormal(normal, origin) == 2)
        return false;
    SetFrame(normal);
    return true;
}

GPointDouble StretchLocal::ToLocal(const GPointDouble& p) const
{
    // The frame is a pure rotation about the origin with no translation. This is why SetDeform can
    // apply the same matrix to vectors.
    if (!m_Frame)
        return p;
    GPointDouble q;
    Matrix3x3::ProductMatrixPoint(*m_Frame, p, q);
    return q;
}

GPointDouble StretchLocal::ToWorld(const GPointDouble& p) const
{
    // Undoes ToLocal; m_Inverse is set together with m_Frame, so the two always match.
    if (!m_Frame)
        return p;
    GPointDouble q;
    Matrix3x3::ProductMatrixPoint(m_Inverse, p, q);
    return q;
}

void StretchLocal::BuildLineEngine(const GMultiLine& line, GPointDouble* peak, Thermometer* progress)
{
    // The rotation is applied to a copy, because the caller's line, often m_Boundary itself, must
    // stay in world coordinates for the draping.
    GMultiLine local(line);
    for (unsigned long i = 0; i < local.GetNumber(); ++i) {
        GVertex* v = local.GetElm(i);
        const GPointDouble q = ToLocal(*v);
        v->x = q.x;
        v->y = q.y;
        v->z = q.z;
    }
    GPointDouble localPeak;
    delete m_Engine;
    m_Engine = new StretchLocalZ(local, &localPeak, progress);
    m_Invalid = m_Engine->IsInvalid() ? 1 : 0;
    // The engine reports its peak in local coordinates. It is turned back for the caller, whose
    // point is left alone when the engine is invalid.
    if (!m_Invalid && peak)
        *peak = ToWorld(localPeak);
}

void StretchLocal::PrepareWithMesh(const GPolyhedron& mesh, float refinement, long mode, long& status,
                                   GPolyhedron* outsideCopy, GPolyhedron* zoneCopy, GMultiLine* drapedCopy,
                                   GPointDouble* point, Thermometer* progress)
{
    // The caller's mesh is only read: the search structure and the draping
    // work on a copy.
    GPolyhedron work(mesh);
    status = PrepareZone(work, refinement, mode, point, progress);
    // NoZone alone makes the object invalid. The other results, NoRetryLine and CutFailed
    // included, come with a usable zone from SelectZone.
    if (status == NoZone) {
        m_Invalid = 1;
        return;
    }
    if (outsideCopy && m_Outside)
        *outsideCopy = *m_Outside;
    if (zoneCopy) {
        // The caller gets the mesh that GetDeform would use: the refined zone when refinement is
        // on, otherwise the plain one.
        const GPolyhedron* z = (m_RefineOn && m_RefinedZone) ? m_RefinedZone : m_Zone;
        if (z)
            *zoneCopy = *z;
    }
    if (drapedCopy && m_Draped)
        *drapedCopy = *m_Draped;
}

// --------------------------------------------------------------- the zone

long StretchLocal::PrepareZone(GPolyhedron& mesh, float refinement, long mode, GPointDouble* point,
                               Thermometer* progress)
{
    // A boundary of few vertices is resampled to about a hundred segments,
    // so that the draped line follows the surface between its corners.
    const unsigned long n = m_Boundary.GetNumber();
    if (n <= 99 && n >= 2) {
        // The spacing is a hundredth of the perimeter, and segments no longer than that are kept
        // whole.
        const double spacing = m_Boundary.GetPerimeter() / 100.0;
        GMultiLine resampled;
        for (unsigned long i = 0; i + 1 < n; ++i) {
            const GPointDouble a = *m_Boundary.GetElm(i), b = *m_Boundary.GetElm(i + 1);
            resampled.InsertLast(a, -1.0f);
            const double length = GPointDouble::Distance(a, b);
            if (spacing > 0.0 && length > spacing) {
                // With spacing 1 and length 2.5, floor(3.5) gives 3 parts, so points are added at
                // 1/3 and 2/3 and each part is about 0.83 long. The end b is left to the next
                // segment, which inserts it as its start.
                const long parts = static_cast<long>(std::floor(length / spacing + 1.0));
                for (long k = 1; k < parts; ++k)
                    resampled.InsertLast(a + (b - a) * (static_cast<double>(k) / parts), -1.0f);
            }
        }
        // On a closed boundary the last vertex repeats the first, so it is left out and Close
        // brings it back. An open boundary gets its own last vertex and is then closed as well,
        // since a zone needs an outline.
        if (!m_Boundary.IsClosed())
            resampled.InsertLast(*m_Boundary.GetElm(n - 1), -1.0f);
        if (!resampled.IsClosed() && resampled.GetNumber() >= 3)
            resampled.Close();
        m_Boundary.Swap(resampled);
    }

    mesh.OptimStruct(1, 1, nullptr);
    if (point) {
        GPointDouble hit;
        GTriangle1* triangle = nullptr;
        // A miss leaves the point where the caller put it.
        if (point->ProjectOnPoly(mesh, &m_Direction, hit, triangle, nullptr, 0, nullptr) == 0)
            *point = hit;
    }

    long status = ZoneFound;
    // Modes of 2 and above want a true cut along the draped line. Lower modes drape the line and
    // then go straight to SelectZone.
    bool retry = mode >= 2;
    {
        TableSimpleOf<GMultiLine>* raw = nullptr;
        char message[256] = "";
        const long draped = m_Boundary.ProjectOnPoly(mesh, &m_Direction, raw, message, 0, 0);
        LinesPtr lines(raw);
        // With nothing draped at all, neither a cut nor a plane for the missing points can be had.
        if (draped == 2 || !lines || lines->m_Count == 0)
            return NoZone;
        // One unbroken line in mode 2 can be cut along at once. If that cut fails, control goes on
        // to the retry below.
        if (lines->m_Count == 1 && mode == 2) {
            delete m_Draped;
            // The draped line is copied because CutZone takes over the table and its lines, even
            // when it fails.
            m_Draped = new GMultiLine(*lines->GetAt(0));
            auto sub = RemeshSupport::SubRange(progress, 0.3f);
            if (CutZone(lines.release(), mesh, refinement, sub.get()) == 0)
                return ZoneFound;
        } else {
            // Where the mesh is missed the boundary falls onto the plane of
            // the draped points, taken from the last line to the first.
            GMultiLine joined;
            for (unsigned long l = lines->m_Count; l-- > 0;) {
                const GMultiLine& piece = *lines->GetAt(l);
                for (unsigned long i = 0; i < piece.GetNumber(); ++i)
                    joined.InsertLast(*piece.GetElm(i), -1.0f);
            }
            GVector3 normal;
            GPointDouble origin;
            // Draped points that define no plane leave nothing to fall back on, and boundary
            // vertices that miss the mesh are then skipped.
            const bool plane = joined.GetNormal(normal, origin) != 2;
            auto draped = std::make_unique<GMultiLine>();
            for (unsigned long i = 0; i < m_Boundary.GetNumber(); ++i) {
                const GPointDouble p = *m_Boundary.GetElm(i);
                GPointDouble q;
                GTriangle1* triangle = nullptr;
                if (p.ProjectOnPoly(mesh, &m_Direction, q, triangle, nullptr, 0, nullptr) != 0) {
                    if (!plane)
                        continue;
                    // The plane is first met along the stretching direction, so that the point
                    // stays above or below its boundary vertex. If that fails, the projection
                    // without a direction takes over.
                    if (Util1::ProjPtPlane(q, origin, normal, p, m_Direction) != 0)
                        Util1::ProjPtPlane(q, origin, normal, p);
                }
                draped->InsertLast(q, -1.0f);
            }
            delete m_Draped;
            m_Draped = draped.release();
        }
    }

    if (retry) {
        TableSimpleOf<GMultiLine>* raw = nullptr;
        char message[256] = "";
        // The second draping differs from the first in one flag and replaces only the lines to cut
        // along; m_Draped keeps its earlier value.
        const long draped = m_Boundary.ProjectOnPoly(mesh, &m_Direction, raw, message, 1, 0);
        LinesPtr lines(raw);
        if (draped == 2 || !lines || lines->m_Count == 0) {
            // The failure is remembered but not final: SelectZone still runs, and the status tells
            // the caller that the zone follows whole triangles instead of a cut.
            status = NoRetryLine;
        } else {
            auto sub = RemeshSupport::SubRange(progress, 0.5f);
            if (CutZone(lines.release(), mesh, refinement, sub.get()) == 0)
                return ZoneFound;
            status = CutFailed;
        }
    }

    if (SelectZone(mesh, refinement, mode, progress) != 0)
        return NoZone;
    return mode >= 2 ? status : ZoneFound;
}

// Takes ownership of lines whatever the outcome, and returns 0 with the zone and outside set or 1
// without them. The pieces are sorted by testing a triangle centroid against the boundary.
long StretchLocal::CutZone(TableSimpleOf<GMultiLine>* lines, GPolyhedron& mesh, float refinement,
                           Thermometer* progress)
{
    ThermProgress steps(progress, "Preparing stretching operation", 12);
    DeleteZone();
    // The cut alters its mesh, and PrepareZone still needs the uncut one for a second attempt or
    // for SelectZone.
    auto copy = std::make_unique<GPolyhedron>(mesh);
    copy->OptimStruct(1, 1, nullptr);
    MeshesPtr pieces;
    {
        auto sub = RemeshSupport::SubRange(progress, 0.6f);
        char message[256] = "";
        pieces.reset(GPolyhedron::MeshContour(nullptr, nullptr, copy.get(), lines, 0.0f, 0, 1, sub.get(), message, 2,
                                              0.0f));
    }
    // The lines replace the cut lines: they constrain the refinement.
    DeleteCutLines();
    m_CutLines = lines;
    steps.Progress(6, 2);

    // The cut hands the working copy back as one of its pieces.
    if (pieces)
        for (unsigned long i = 0; i < pieces->m_Count; ++i)
            if (pieces->GetAt(i) == copy.get())
                copy.release();
    // Fewer than two pieces means that the line did not separate a zone from the rest.
    if (!pieces || pieces->m_Count < 2)
        return 1;

    std::vector<bool> inZone(pieces->m_Count, false);
    bool any = false;
    const double accuracy = Util1::AbsoluteAccuracyGet();
    for (unsigned long p = 0; p < pieces->m_Count; ++p) {
        GPolyhedron* piece = pieces->GetAt(p);
        GPointDouble centroid;
        long side = 2;
        // Triangles are tried from the last to the first until one centroid gives an answer other
        // than 2. A piece ending on 2 or 3 marks nothing.
        for (unsigned long t = piece->m_Triangles.GetCount(); t-- > 0 && side == 2;) {
            const GTriangle1* tri = piece->m_Triangles.GetAt(t);
            centroid = (*tri->m_Vertex[0] + *tri->m_Vertex[1] + *tri->m_Vertex[2]) / 3.0;
            side = m_Boundary.IsInside(centroid, m_Direction, 1);
        }
        if (side == 2 || side == 3)
            continue;
        // The centroid is turned into a pick along the direction, and the first piece in the table
        // that answers it joins the zone. That piece need not be p.
        GCompSel pick(centroid, &m_Direction, accuracy, 0);
        for (unsigned long q = 0; q < pieces->m_Count; ++q)
            if (pieces->GetAt(q)->IsSelected(pick)) {
                inZone[q] = true;
                any = true;
                break;
            }
    }
    steps.Progress(3, 2);
    if (!any)
        return 1;
    // The pieces change owner here, so the table is emptied afterwards; otherwise its deleter
    // would destroy the meshes just stored.
    TakePieces(*pieces, inZone);
    pieces->Clear();
    // Refinement comes last because it copies m_Zone and follows m_CutLines.
    SetRefinement(refinement, nullptr);
    return 0;
}

// The fallback without a cut: the zone is made of the triangles found within the boundary, so its
// edge follows existing mesh edges. The cut lines are dropped because they do not describe that
// edge.
long StretchLocal::SelectZone(GPolyhedron& mesh, float refinement, long mode, Thermometer* progress)
{
    ThermProgress steps(progress, "Preparing stretching operation", 13);
    DeleteZone();
    DeleteCutLines();
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm_I(&mesh);
    TableSimpleOf<GTriangle1>* raw = nullptr;
    char message[256] = "";
    const long found =
        GPolyhedron::GetTriInPolygon(meshes, m_Boundary, m_Direction, raw, mode == 0 ? 0 : 1, 1, nullptr, nullptr,
                                     message);
    meshes.Clear();
    // A plain unique_ptr frees the table alone, since the triangles in it belong to the mesh.
    std::unique_ptr<TableSimpleOf<GTriangle1>> selected(raw);
    if (found != 0 || !selected || selected->m_Count == 0)
        return 1;
    steps.Progress(6, 2);

    // When every triangle is selected there is nothing to separate, so the zone is a copy of the
    // whole mesh and the outside is an empty mesh.
    if (selected->m_Count >= mesh.m_Triangles.GetCount()) {
        m_Zone = new GPolyhedron(mesh);
        m_Outside = new GPolyhedron();
    } else {
        long count = 0;
        MeshesPtr pieces;
        {
            auto sub = RemeshSupport::SubRange(progress, 0.4f);
            pieces.reset(mesh.RemoveTriangles(*selected, 1, sub.get(), message, &count));
        }
        if (!pieces)
            return 1;
        std::vector<bool> inZone(pieces->m_Count, false);
        // Pieces from index count onwards form the zone and those before it the outside. With
        // count 2 and three pieces, just the piece at index 2 is in the zone. A negative count is
        // taken as 0.
        for (unsigned long i = static_cast<unsigned long>(std::max(count, 0L)); i < pieces->m_Count; ++i)
            inZone[i] = true;
        TakePieces(*pieces, inZone);
        pieces->Clear();
    }
    steps.Progress(6, 2);
    SetRefinement(refinement, nullptr);
    return 0;
}

// The old pointers are overwritten without being freed, so DeleteZone must have run before, as it
// has in both callers. Merge returns an empty mesh for an empty list, so neither pointer is null
// afterwards.
void StretchLocal::TakePieces(TableSimpleOf<GPolyhedron>& pieces, const std::vector<bool>& inZone)
{
    std::vector<GPolyhedron*> zone, outside;
    for (unsigned long i = 0; i < pieces.m_Count; ++i)
        (inZone[i] ? zone : outside).push_back(pieces.GetAt(i));
    m_Zone = Merge(zone);
    m_Outside = Merge(outside);
}

void StretchLocal::DeleteZone()
{
    delete m_Zone;
    // The pointers are reset because this also runs in the middle of the object's life, and the
    // destructor will come by again. The refined zone goes too, being derived from the zone.
    m_Zone = nullptr;
    delete m_Outside;
    m_Outside = nullptr;
    delete m_RefinedZone;
    m_RefinedZone = nullptr;
}

void StretchLocal::DeleteCutLines()
{
    if (m_CutLines)
        GMultiLine::DestroyTable(m_CutLines, 1);
    m_CutLines = nullptr;
}

long StretchLocal::SetRefinement(float length, Thermometer* progress)
{
    if (!m_Zone)
        return 1;
    // Written as a negation so that NaN switches refinement off just as a negative length does.
    // The refined mesh is kept and serves again if the same length is set later.
    if (!(length >= 0.0f)) {
        m_RefineOn = 0;
        return 0;
    }
    m_RefineOn = 1;
    // The stored length is the requested one, so asking for 0 twice also reuses the mesh. A new
    // zone is not caught by this test, because DeleteZone has cleared m_RefinedZone.
    if (m_RefinedZone && length == m_RefineLength)
        return 0;
    m_RefineLength = length;
    delete m_RefinedZone;
    m_RefinedZone = new GPolyhedron(*m_Zone);
    float size = length;
    // Length 0 derives the size from the zone: 3.5 percent of the square root of its area. An area
    // of 10000 gives 100 * 0.035 = 3.5. A zone without area leaves the size at 0 and is copied
    // without subdivision.
    if (size == 0.0f)
        size = static_cast<float>(std::sqrt(m_Zone->GetSurface()) * 0.035);
    if (size > 0.0f)
        m_RefinedZone->SubdivisPoly(size, m_CutLines ? 1 : 0, 0.9f, progress, m_CutLines);
    return 0;
}

// --------------------------------------------------------------- deformation

void StretchLocal::SetDeform(float dz, long mode, Thermometer* progress)
{
    if (!m_Invalid)
        m_Engine->SetDeform(dz, mode, progress);
}

void StretchLocal::SetDeform(GVector3& v, long mode, Thermometer* progress)
{
    if (m_Invalid)
        return;
    GVector3 local = v;
    // The displacement is rotated into the engine's frame; a rotation keeps its length.
    if (m_Frame)
        Matrix3x3::ProductMatrixVector(*m_Frame, v, local);
    m_Engine->SetDeform(local, mode, progress);
}

// Each point goes into the local frame, through the engine and back to the world. The displacement
// is the one last given to SetDeform. On an invalid object the result is 1 and out is not written.
long StretchLocal::GetDeform(const GPointDouble& p, GPointDouble& out) const
{
    if (m_Invalid)
        return 1;
    GPointDouble moved;
    m_Engine->Deform(ToLocal(p), moved);
    out = ToWorld(moved);
    return 0;
}

// The caller owns the returned mesh. Null means an invalid object, a displacement that is not
// finite, no mesh to deform or a failed fusion.
GPolyhedron* StretchLocal::GetDeform(GVector3& v, long mode, const GPolyhedron* mesh, long noFusion,
                                     Thermometer* progress)
{
    if (m_Invalid || !Finite(v))
        return nullptr;
    ThermProgress steps(progress, "Computing deformation", 12);
    {
        auto sub = RemeshSupport::SubRange(progress, 0.3f);
        SetDeform(v, mode, sub.get());
    }
    // A mesh passed in takes precedence over the stored zones.
    const bool refined = !mesh && m_RefineOn && m_RefinedZone;
    const GPolyhedron* source = mesh ? mesh : (refined ? m_RefinedZone : m_Zone);
    if (!source)
        return nullptr;
    // Deforming a copy keeps the stored zone at rest, so successive calls do not add up.
    auto copy = std::make_unique<GPolyhedron>(*source);
    // A zero displacement returns the copy at once, ahead of the reorganisation and the fusion.
    if (v.SquareNorm() == 0.0)
        return copy.release();

    for (unsigned long i = 0; i < copy->m_Vertices.GetCount(); ++i) {
        GVertex1* vertex = copy->m_Vertices.GetAt(i);
        GPointDouble moved;
        GetDeform(*vertex, moved);
        vertex->x = moved.x;
        vertex->y = moved.y;
        vertex->z = moved.z;
    }
    steps.Progress(4, 2);
    // Stretching distorts the triangles of the refined zone, so these are reorganised afterwards.
    // The test for triangles protects the index count - 1, which would wrap around on an empty
    // mesh.
    if (refined && copy->m_Triangles.GetCount() > 0) {
        auto sub = RemeshSupport::SubRange(progress, 0.5f);
        GPolyhedron::Reorganise(TableIteratorOf<GTriangle1>(&copy->m_Triangles, 0),
                                TableIteratorOf<GTriangle1>(&copy->m_Triangles, copy->m_Triangles.GetCount() - 1), 2,
                                0, 0.1, nullptr, sub.get());
    }
    // A mesh supplied by the caller has no matching outside, so it is returned unfused, as is a
    // zone that has nothing around it.
    if (noFusion || mesh || !m_Outside || m_Outside->m_Triangles.GetCount() == 0)
        return copy.release();

    TableSimpleOf<GPolyhedron> both;
    // The table borrows both meshes. m_Outside must survive for later calls, so the table is
    // cleared and copy alone is freed once the fusion is done.
    both.RecordNewElm_I(copy.get());
    both.RecordNewElm_I(m_Outside);
    long count = 0;
    MeshesPtr fused(GPolyhedron::Fusion(both, 0, nullptr, count, progress, nullptr, 0.0f, 0.0f));
    both.Clear();
    copy.reset();
    if (!fused || fused->m_Count == 0)
        return nullptr;
    std::vector<GPolyhedron*> all;
    for (unsigned long i = 0; i < fused->m_Count; ++i)
        all.push_back(fused->GetAt(i));
    // The meshes now belong to the list that Merge consumes, so they are taken from the table
    // before its deleter runs.
    fused->Clear();
    return Merge(all);
}
