// The stages of the tooth cap design after the preparation line: the border
// of the trimmed stump, the inner cap, the conic skirt, the outer stump, the
// cut and junction of the upper part, the in/out check and the final fusion.
#include <cmath>
#include <memory>

#include "core/cloud/GCloud.h"
#include "core/cloudmesh/VtnToothCap.h"
#include "core/cloudmesh/VtnToothCapTables.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"

namespace {

using toothcap::LineTable;
using toothcap::MeshTable;

// Merge only: the fusion of the meshes into as few meshes as possible.
TableSimpleOf<GPolyhedron>* Merge(std::initializer_list<GPolyhedron*> meshes)
{
    TableSimpleOf<GPolyhedron> table;
    for (GPolyhedron* m : meshes)
        table.RecordNewElm_I(m);
    long count = 0;
    // The count Fusion reports is dropped. Callers wrap the returned table in a MeshTable and
    // treat a count of 0 as failure, so the result must go through that check before any piece is
    // taken.
    return GPolyhedron::Fusion(table, 0, nullptr, count, nullptr, nullptr, 0.0f, 0.0f);
}

// The contents of `from` (a mesh of the heap, consumed) moved into `to`.
void TakeContents(GPolyhedron& to, GPolyhedron* from)
{
    TableSimpleOf<GPolyhedron> one;
    one.RecordNewElm_I(from);
    // The target is emptied before it is refilled, so both arguments must be different meshes. The
    // target object itself stays at its address, which lets a mesh already registered with
    // AddResult, such as m_OuterStump, change its contents without being registered again.
    to.Clear();
    to.AddCompound(one, 0, nullptr);
}

void Smooth(GPolyhedron& mesh, unsigned int iterations, long mode, long budget, double paralTol, float smoothAngle,
            float sharpAngle)
{
    GPolyhedron::Smoothing(mesh, 1.0f, iterations, mode, 999.0, budget, paralTol, nullptr, smoothAngle, sharpAngle);
}

// Spike removal; on an exception the mesh is put back as it was.
void RemoveSpikes(GPolyhedron*& mesh, long type)
{
    // The correction works in place, so a throw halfway could leave a partly changed mesh. The
    // copy must therefore be made before the first change.
    std::unique_ptr<GPolyhedron> backup(new GPolyhedron(*mesh));
    try {
        long corrected = 0;
        mesh->SuppressSpikeVertices(corrected, 1, -1, type, 0, nullptr);
    } catch (...) {
        // The restored mesh is a different object. The pointer comes in by reference for this
        // reason, and a caller must use its value after the call and hold no other owner of the
        // old address meanwhile.
        delete mesh;
        mesh = backup.release();
    }
}

// The pieces of the mesh (of the heap, consumed) cut along the line,
// largest first: the mesh itself holds the largest.
std::unique_ptr<MeshTable> SplitAlong(GPolyhedron* mesh, GMultiLine& line)
{
    TableSimpleOf<GMultiLine> lines;
    lines.RecordNewElm_I(&line);
    auto pieces = std::make_unique<MeshTable>(
        GPolyhedron::MeshContour(nullptr, nullptr, mesh, &lines, 0.0f, 2, 1, nullptr, nullptr, 1, 0.0f));
    // If the result table holds the mesh, the table owns it as one of the pieces. Otherwise nobody
    // does, and it is freed here. Since the mesh is consumed either way, callers pass a fresh copy
    // and never a member.
    if (!pieces->table || !pieces->table->IsPresent(mesh))
        delete mesh;
    return pieces;
}

double TotalArea(const GPolyhedron& mesh)
{
    double area = 0.0;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        area += mesh.m_Triangles.GetAt(i)->GetSurface();
    return area;
}

}  // namespace

long VtnToothCap::SmoothOnBorder()
{
    try {
        const long r = m_Trimmed->FillOrSmoothHoles(-1.0, -1.0f, 999999, 0, nullptr, nullptr, 0.0f);
        Step(1);
        return r == 0 ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

// Grows the mesh out to the line: a strip is built between the mesh's own border and the line,
// then merged in. The mesh is changed in place, so the caller's pointer stays valid.
long VtnToothCap::RecreateSurfaceOnBorder(GPolyhedron& mesh, GMultiLine& line)
{
    try {
        GTriangle1* t = mesh.GetTriOnBorder(line);
        if (!t)
            return 1;
        GMultiLine* contours[2] = {&line, nullptr};
        GTriangle1* triangles[2] = {t, nullptr};
        // JoinContours places triangles before lines, so the border of the mesh lands in slot 0
        // and the given line in slot 1. Flag 1 is already set, so no reordering takes place.
        std::unique_ptr<GPolyhedron> junction(JoinContours(contours, triangles, 1, 0.732f, 1, 0));
        Step(1);
        if (!junction)
            return 1;
        MeshTable fused(Merge({&mesh, junction.get()}));
        junction.reset();
        if (fused.Count() == 0)
            return 1;
        if (fused.Count() == 1) {
            // A single merged piece is moved in whole. Several pieces are added as one compound in
            // the other branch, and the table keeps the piece objects there.
            TakeContents(mesh, fused.Take(0));
        } else {
            mesh.Clear();
            mesh.AddCompound(*fused.table, 0, nullptr);
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

// Brings mixed input into the two slots that the mesh library's function of the same name expects.
// A triangle stands for the border loop it lies on, and a line stands for itself. The result
// belongs to the caller; null means that fewer than two contours were found or that the joining
// failed.
GPolyhedron* VtnToothCap::JoinContours(GMultiLine** contours, GTriangle1** triangles, unsigned long flags,
                                       float tolerance, long levelNeighbours, unsigned long pointsOnCurve)
{
    try {
        GMultiLine* slot[2] = {nullptr, nullptr};
        GPolyhedron* mesh[2] = {nullptr, nullptr};
        std::unique_ptr<GMultiLine> loops[2];
        bool fromTriangle[2] = {false, false};
        // Fills the first free slot and returns its index, or -1 when both are taken. The owner
        // mesh is kept beside the contour; it is null for a plain line, which has no surface
        // behind it.
        auto take = [&](GMultiLine* line, GPolyhedron* owner, bool triangle) {
            for (int k = 0; k < 2; ++k)
                if (!slot[k]) {
                    slot[k] = line;
                    mesh[k] = owner;
                    fromTriangle[k] = triangle;
                    return k;
                }
            return -1;
        };
        for (int i = 0; i < 2; ++i) {
            GTriangle1* t = triangles ? triangles[i] : nullptr;
            if (!t)
                continue;
            GMultiLine* loop = GPolyhedron::ContourPolyhedron(t);
            if (!loop)
                continue;
            const int k = take(loop, t->m_Poly, true);
            if (k < 0) {
                delete loop;
                continue;
            }
            // Loops made from triangles are freed when the method ends, while the lines passed in
            // stay the caller's. A later swap of the slots does not disturb this, because the
            // loops array only holds ownership.
            loops[k].reset(loop);
        }
        for (int i = 0; i < 2; ++i)
            if (contours && contours[i])
                take(contours[i], nullptr, false);
        if (!slot[0] || !slot[1])
            return nullptr;
        // When only bit 2 of the two low bits is set, the request is rewritten to bit 1. With two
        // triangle loops the slots swap too; with a single mesh, already in slot 0, only the bit
        // changes. Higher bits survive: flags 2 become 1, and 6 become 5.
        if (fromTriangle[1] && !(flags & 1) && (flags & 2)) {
            std::swap(slot[0], slot[1]);
            std::swap(mesh[0], mesh[1]);
            flags = (flags & ~3ul) | 1ul;
        } else if (mesh[0] && !mesh[1] && !(flags & 1) && (flags & 2)) {
            flags = (flags & ~3ul) | 1ul;
        }
        return GPolyhedron::JoinContours(slot, mesh, flags, tolerance, levelNeighbours, pointsOnCurve);
    } catch (...) {
        return nullptr;
    }
}

// Builds a skirt from the preparation line to an offset copy of it. UpperPartCut later intersects
// this skirt with the outer stump to find where the upper part begins.
long VtnToothCap::MakeConicSurface()
{
    try {
        const float angle = m_Params[ConeAngle];
        GMultiLine* o = nullptr;
        const GPointDouble reference(1000.0, 1000.0, 0.0);
        // The cosine gives the sideways part and the sine below the part against the insertion
        // vector, so the skirt is 10 units wide along its slope at any angle. The angle is in
        // radians: 0.5 gives about 8.78 sideways and 4.79 along the axis.
        m_PreparationLine->ContourOffset(o, &m_Insertion, reference, 1, 10.0f * std::cos(angle), nullptr, 0.3f);
        if (!o)
            return 1;
        AddOwn(o);
        o->Smoothing(1.0f, 20, 1, 0.0f, nullptr);
        *o += m_Insertion * (-10.0 * std::sin(angle));
        m_Conic = GPolyhedron::Mesh2Contours(*m_PreparationLine, *o, nullptr, nullptr, -1);
        if (!m_Conic)
            return 1;
        AddOwn(m_Conic);
        m_Conic->Invert(3);
        Step(5);
        return 0;
    } catch (...) {
        return 1;
    }
}

long VtnToothCap::MakeInnerCap()
{
    try {
        // Piece 0, the largest, is lifted by the spacer, while piece 1 stays on the milled
        // surface. The band built further down closes the step this leaves between their borders.
        std::unique_ptr<MeshTable> pieces = SplitAlong(new GPolyhedron(*m_Milled), *m_CementLine);
        if (pieces->Count() < 2)
            return 1;
        GPolyhedron* kept = pieces->table->GetAt(1);
        // A cement line on the preparation line (margin width 0) leaves the
        // cut only a sliver of the border to split off, not a band: the cap
        // built on it would be open and in pieces.
        if (TotalArea(*kept) < 1e-3 * TotalArea(*m_Milled))
            return 1;
        std::unique_ptr<GPolyhedron> offset(pieces->table->GetAt(0)->OffsetPoly(1, m_Params[Spacer], 0));
        if (!offset)
            return 1;
        // RemoveSpikes may delete the mesh and hand back another, so the smart pointer has to let
        // go first. Left in charge, it would free an address that is already gone.
        GPolyhedron* raw = offset.release();
        RemoveSpikes(raw, 1);
        offset.reset(raw);
        Smooth(*offset, 1, 1, 2, 0.001, 61.0f, 60.0f);
        Step(5);

        GTriangle1* tk = kept->GetTriOnBorder(*m_CementLine);
        GTriangle1* to = offset->GetTriOnBorder(*m_CementLine);
        if (!tk || !to)
            return 1;
        // Both border triangles were looked up with the same cement line, one on the kept piece
        // and one on the lifted piece. Their loops are the two edges the band has to connect.
        std::unique_ptr<GMultiLine> lk(GPolyhedron::ContourPolyhedron(tk));
        std::unique_ptr<GMultiLine> lo(GPolyhedron::ContourPolyhedron(to));
        if (!lk || !lo)
            return 1;
        std::unique_ptr<GPolyhedron> band(GPolyhedron::Mesh2Contours(*lk, *lo, nullptr, nullptr, 0));
        if (!band)
            return 1;
        MeshTable fused(Merge({offset.get(), kept, band.get()}));
        if (fused.Count() == 0)
            return 1;
        m_InnerCap = fused.Take(0);
        AddResult(m_InnerCap);
        Step(5);
        return 0;
    } catch (...) {
        return 1;
    }
}

long VtnToothCap::MakeOuterStump()
{
    try {
        GMultiLine l(*m_PreparationLine);
        // ComputeCementLine turned its copy of the line the same way before filling
        // m_SideDirections. Without the same turn here, direction i would belong to another point.
        // That stage must have run first, with the same line and insertion vector.
        if (l.GetArea(m_Insertion) < 0.0)
            l.Reverse();
        GMultiLine s(l);
        const auto* sides = static_cast<const GVector3*>(m_SideDirections.GetData());
        const unsigned long n = std::min<unsigned long>(s.GetNumber(), m_SideDirections.GetCount());
        for (unsigned long i = 0; i < n; ++i) {
            GVertex* v = s.GetVertex(i);
            // The cement line moves along these directions by the margin width; this line moves
            // the opposite way by 2 units. With a direction of (1, 0, 0), a point at x = 5 goes to
            // x = 3.
            v->x -= 2.0 * sides[i].x;
            v->y -= 2.0 * sides[i].y;
            v->z -= 2.0 * sides[i].z;
        }
        s.Smoothing(1.0f, 50, 1, 0.0f, nullptr);

        std::unique_ptr<GPolyhedron> e(new GPolyhedron(*m_Milled));
        const long recreated = RecreateSurfaceOnBorder(*e, s);
        Smooth(*e, 20, 2, -1, 0.0001, 61.0f, 60.0f);
        if (recreated != 0)
            return 1;
        // Registered while still empty, so the mesh has an owner if a later step fails. Everything
        // after this replaces its contents, not the object.
        m_OuterStump = new GPolyhedron;
        AddResult(m_OuterStump);
        TakeContents(*m_OuterStump, e.release());

        // Each offset vertex names its source vertex through its work field.
        auto record = [](GPolyhedron& mesh) {
            for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i)
                mesh.m_Vertices.GetAt(i)->m_WorkInt = static_cast<int32_t>(i);
        };
        std::unique_ptr<GPolyhedron> offset(
            m_OuterStump->OffsetPoly(1, static_cast<double>(m_Params[Spacer]) + m_Params[Thickness], 0));
        if (!offset)
            return 1;
        // Numbered before spike removal, which can drop vertices and shift positions. The number
        // stays with its vertex and still finds the source, provided OffsetPoly keeps the vertices
        // in source order.
        record(*offset);
        {
            std::unique_ptr<GPolyhedron> backup(new GPolyhedron(*offset));
            try {
                long corrected = 0;
                offset->SuppressSpikeVertices(corrected, 1, -1, 3, 0, nullptr);
            } catch (...) {
                offset = std::move(backup);
                // The numbers are written again on the restored copy, so the lookup below does not
                // depend on the copy constructor carrying the work field over.
                record(*offset);
            }
        }
        offset->NormalCompressedUpdate(6);
        m_OuterStump->NormalCompressedUpdate(6);
        GCloud cloud;
        const unsigned long sources = m_OuterStump->m_Vertices.GetCount();
        for (unsigned long i = 0; i < offset->m_Vertices.GetCount(); ++i) {
            GVertex1* v = offset->m_Vertices.GetAt(i);
            const long k = v->m_WorkInt;
            v->m_WorkInt = 0;
            if (k < 0 || static_cast<unsigned long>(k) >= sources)
                continue;
            // Keeps a point only if its normal still roughly agrees with that of its source, which
            // drops places where the offset folded over. For unit normals 0.3 is about 72 degrees:
            // a turn of 60 gives 0.5 and stays, one of 80 gives 0.17 and goes.
            if (v->NormalCompressedGet() * m_OuterStump->m_Vertices.GetAt(static_cast<unsigned long>(k))->NormalCompressedGet() >= 0.3)
                cloud.AddPointInMemory(GPointDouble(*v));
        }
        std::unique_ptr<Thermometer> sub(m_Thermometer ? new Thermometer(0.3f, 0, m_Thermometer) : nullptr);
        if (m_Flags & RemoveUndercuts) {
            // On the offset surface: the outer stump itself lies on the
            // stump and would leave the cap without a wall.
            std::unique_ptr<GPolyhedron> copy(new GPolyhedron(*offset));
            if (copy->RemoveUnderCut(m_Insertion, sub.get(), nullptr) != 0)
                return 1;
            long corrected = 0;
            copy->SuppressSpikeVertices(corrected, 1, -1, 3, 0, nullptr);
            TakeContents(*m_OuterStump, copy.release());
            return 0;
        }
        std::unique_ptr<GPolyhedron> mesh(GPolyhedron::Direct3DMesh(cloud, 0.0f, 0.0f, 0.0, 1, -1.0, sub.get(), nullptr));
        if (!mesh)
            return 1;
        mesh->UpdateTriUsing(0);
        mesh->NormalCompressedUpdate(0);
        GVertex1* top = nullptr;
        // The point farthest against the insertion vector must have a normal that also points
        // against it. A positive product means the new mesh faces inwards, so it is turned.
        // Without a vertex or triangle there, the facing is left alone.
        mesh->GetHighestPnt(-m_Insertion, &top);
        if (top && top->m_Triangle && top->m_Triangle->GetNormal(1) * m_Insertion > 0.0)
            mesh->Invert(3);
        GPolyhedron::Smoothing(*mesh, 1.0f, 10, 2, 999.0, -1, 0.0001, nullptr, 61.0f, 60.0f);
        GPolyhedron::Smoothing(*mesh, 1.0f, 3, 2, 999.0, 2, 0.0001, nullptr, 61.0f, 60.0f);
        GPolyhedron::Smoothing(*mesh, 1.0f, 2, 1, 999.0, 2, 0.0001, nullptr, 10.0f, 150.0f);
        TakeContents(*m_OuterStump, mesh.release());
        Step(10);
        return 0;
    } catch (...) {
        return 1;
    }
}

long VtnToothCap::UpperPartCut()
{
    try {
        LineTable lines(GPolyhedron::Intersect(*m_Conic, *m_OuterStump, 1, nullptr));
        if (lines.Count() == 0)
            return 1;
        unsigned long best = 0;
        // Length is judged by the number of points, and on a tie the later line wins: counts of
        // 40, 55 and 55 choose index 2. GetLongestFreeBorder keeps the earlier one instead.
        for (unsigned long i = 1; i < lines.Count(); ++i)
            if (lines.table->GetAt(i)->GetNumber() >= lines.table->GetAt(best)->GetNumber())
                best = i;
        GMultiLine* cut = lines.Take(best);
        AddResult(cut);
        cut->Close();
        cut->Smoothing(1.0f, 20, 1, 999.0f, nullptr);
        const unsigned long triangles = m_OuterStump->m_Triangles.GetCount();
        if (triangles == 0)
            return 1;
        // The edge of an equilateral triangle with the mean area of the mesh. A mean area of 0.433
        // gives the root of 0.866 / 0.866, so an edge of 1. The test for zero triangles above
        // protects the division.
        const double edge = std::sqrt(2.0 * TotalArea(*m_OuterStump) / triangles / std::cos(3.14159265358979 / 6));
        // The perimeter counted in mean edges, cut to a whole number after adding one, so it is at
        // least 1. A perimeter of 30.5 with edge 1 gives 31.
        if (edge > 0.0)
            cut->Smoothing(static_cast<float>(std::trunc(cut->GetPerimeter() / edge + 1.0)), 5, 3, 999.0f, nullptr);
        Step(5);

        TableSimpleOf<GMultiLine>* projected = nullptr;
        // Smoothing has pulled the line off the surface, so it is laid back onto the outer stump
        // before it serves as a cut. Anything but exactly one projected line ends the stage.
        cut->ProjectOnPoly(*m_OuterStump, nullptr, projected, nullptr, 0, 0);
        LineTable onStump(projected);
        if (onStump.Count() != 1)
            return 1;
        m_CutLine = onStump.Take(0);
        AddOwn(m_CutLine);

        std::unique_ptr<MeshTable> pieces = SplitAlong(new GPolyhedron(*m_OuterStump), *m_CutLine);
        if (pieces->Count() < 2)
            return 1;
        unsigned long upper = 0;
        double reach = -1e300;
        for (unsigned long i = 0; i < pieces->Count(); ++i) {
            // Measures how far the piece reaches against the insertion vector. With insertion (0,
            // 0, -1), a top at z = 8 gives 8 and one at z = 5 gives 5, so the first is the upper
            // part. On a tie the earlier piece stays.
            const double r = -(m_Insertion * GVector3(pieces->table->GetAt(i)->GetHighestPnt(-m_Insertion, nullptr)));
            if (r > reach) {
                reach = r;
                upper = i;
            }
        }
        m_CutOuter = pieces->Take(upper);
        AddResult(m_CutOuter);
        Step(5);
        return 0;
    } catch (...) {
        return 1;
    }
}

// Joins the cut upper part to the preparation line. The lid spanning that line only supplies a
// border loop and a surface behind it for the junction; it is not merged into the result.
long VtnToothCap::UpperPartJunction()
{
    try {
        TableSimpleOf<GMultiLine> lines;
        lines.RecordNewElm_I(m_PreparationLine);
        GVector3 along = m_Insertion;
        MeshTable lids(GPolyhedron::MeshContour(nullptr, &along, nullptr, &lines, 0.0f, 2, 0, nullptr, nullptr, 1,
                                                0.0f));
        if (lids.Count() != 1)
            return 1;
        m_Lid = lids.Take(0);
        AddOwn(m_Lid);
        m_Lid->SubdivisPoly(0.3f, 0, 0.0f, nullptr, nullptr);
        Smooth(*m_Lid, 50, 1, -1, 0.0001, 61.0f, 60.0f);

        // The order matters: the cut outer part takes slot 0 and the lid slot 1 in JoinContours,
        // and flag 1 keeps them there.
        GTriangle1* triangles[2] = {m_CutOuter->GetTriOnBorder(*m_CutLine), m_Lid->GetTriOnBorder(*m_PreparationLine)};
        if (!triangles[0] || !triangles[1])
            return 1;
        GPolyhedron* junction = JoinContours(nullptr, triangles, 1, 0.732f, -1, m_GivenOuter ? 0 : 6);
        if (!junction)
            return 1;
        AddOwn(junction);
        MeshTable fused(Merge({m_CutOuter, junction}));
        if (fused.Count() == 0)
            return 1;
        m_JoinedOuter = fused.Take(0);
        AddOwn(m_JoinedOuter);
        Smooth(*m_JoinedOuter, 1, 1, -1, 0.0001, 61.0f, 60.0f);
        Smooth(*m_JoinedOuter, 5, 2, 3, 0.0001, 61.0f, 60.0f);
        Step(5);
        return 0;
    } catch (...) {
        return 1;
    }
}

// Offsets the inner cap by the wall thickness and intersects it with the outer surface. A crossing
// means the wall is too thin there. Returns 0 for no crossing, 2 when crossings were found and 1
// when the check could not be made.
long VtnToothCap::CheckInOutSecurity()
{
    try {
        // The floor keeps the offset above the numerical accuracy when the thickness is zero or
        // tiny. With an accuracy of 0.001, a thickness of 0 is checked as 0.01.
        const float wall = std::max(m_Params[Thickness], 10.0f * Util1::AbsoluteAccuracyGet());
        GPolyhedron trimmed(*m_InnerCap);
        // The outer surface runs down to the preparation line, so the full wall cannot exist right
        // beside it. Without this trim, the border itself would be reported as a crossing.
        trimmed.DeleteTrianglesOnBorder(*m_PreparationLine, wall);
        // A wall that trims the whole cap away leaves nothing to check: no
        // intersection would then read as a cap that fits.
        if (trimmed.m_Triangles.GetCount() == 0)
            return 1;
        GPolyhedron* offset = trimmed.OffsetPoly(1, wall, 0);
        if (!offset)
            return 1;
        RemoveSpikes(offset, 3);
        // Registered only after RemoveSpikes, which may have replaced the mesh; registering
        // earlier could record a deleted address.
        AddOwn(offset);
        LineTable lines(GPolyhedron::Intersect(*offset, *m_JoinedOuter, 0, nullptr));
        auto* group = new GGroup(1);
        AddResult(group);
        for (unsigned long i = 0; i < lines.Count(); ++i) {
            GMultiLine* line = lines.table->GetAt(i);
            if (line->GetNumber() == 0)
                delete line;
            else
                group->m_Children.RecordNewElm_I(line);
        }
        // The lines now belong to the group or have been deleted, so the table has to forget them
        // before it goes out of scope.
        if (lines.table)
            lines.table->Clear();
        Step(5);
        return group->m_Children.m_Count > 0 ? 2 : 0;
    } catch (...) {
        return 1;
    }
}

long VtnToothCap::FinishCapCrown()
{
    try {
        MeshTable fused(Merge({m_JoinedOuter, m_InnerCap}));
        if (fused.Count() == 0)
            return 1;
        // Kept only once the stage has succeeded: the destructor hands the
        // cap to the caller, which a failed design must not do.
        std::unique_ptr<GPolyhedron> cap;
        if (fused.Count() == 1) {
            cap.reset(fused.Take(0));
        } else {
            cap = std::make_unique<GPolyhedron>();
            cap->AddCompound(*fused.table, 0, nullptr);
        }
        Step(5);
        // Handed over as the last action, after the progress step, so an exception up to that
        // point frees the cap and leaves m_Cap untouched.
        m_Cap = cap.release();
        return 0;
    } catch (...) {
        return 1;
    }
}
