/*
 * Orders tooth meshes along a row, keeps one junction between each two neighbours, and turns the
 * junctions into contours, cut teeth and one fused mesh. Three members run in step: junction i
 * joins tooth i to tooth i + 1, and its contact points are centre-line vertices 2i and 2i + 1. A
 * junction first needs its contours, either computed by ContourJunction or handed in through
 * SetRealContour; GetTeethWithHoles then cuts the teeth along them, and GetMergedResult fuses the
 * cut teeth with the junction meshes. Moving a contact pair with SetCenterLine replaces the
 * junction, so its contours have to be made again.
 */
#include "core/meshlines/VtnToothJunc.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/cloud/GCloud.h"
#include "core/meshlines/ToothContour.h"
#include "core/meshlines/ToothJunction.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Thermometer.h"

void* VtnToothJunc::operator new(std::size_t size)
{
    return VtnBlockPoolDetail::HeapNew(size);
}
void VtnToothJunc::operator delete(void* p)
{
    VtnBlockPoolDetail::HeapDelete(p);
}
void* VtnToothJunc::operator new[](std::size_t size)
{
    return VtnBlockPoolDetail::HeapNew(size);
}
void VtnToothJunc::operator delete[](void* p)
{
    VtnBlockPoolDetail::HeapDelete(p);
}
void* VtnToothJunc::operator new(std::size_t size, const char*, int)
{
    return VtnBlockPoolDetail::HeapNew(size);
}
// The language calls this form only when a constructor throws after the matching new with the
// extra arguments; without it that block would not be freed.
void VtnToothJunc::operator delete(void* p, const char*, int)
{
    VtnBlockPoolDetail::HeapDelete(p);
}

namespace {

bool Finite(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The centre of the tooth's area: the triangles' centroids weighted by their
// areas (the origin for a mesh without area).
GPointDouble AreaCentre(const GPolyhedron& mesh)
{
    double total = 0.0;
    GPointDouble weighted(0.0, 0.0, 0.0);
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        const double area = t->GetSurface();
        total += area;
        // The vertex sum is three times the centroid, hence the division by 3 * total at the end.
        // With areas 1 and 3, the second triangle pulls the centre three times as strongly as the
        // first.
        weighted += (*t->m_Vertex[0] + *t->m_Vertex[1] + *t->m_Vertex[2]) * area;
    }
    return total > 0.0 ? weighted / (3.0 * total) : GPointDouble(0.0, 0.0, 0.0);
}

}  // namespace

// The order of the teeth comes from chaining their area centres into a line, not from the order of
// the table passed in.
VtnToothJunc::VtnToothJunc(TableSimpleOf<GPolyhedron> teeth)
{
    TableSimpleOf<GPointDouble> centres;
    // Frees the centres on each way out, including the early return below and an exception.
    struct Owner {
        TableSimpleOf<GPointDouble>& table;
        ~Owner() { table.DeleteAll(); }
    } owner{centres};
    GCloud cloud;
    for (unsigned long i = 0; i < teeth.m_Count; ++i) {
        GPolyhedron* tooth = teeth.GetAt(i);
        auto* centre = new GPointDouble(0.0, 0.0, 0.0);
        // Recorded before the null test so that centre i belongs to tooth i even when some entries
        // are null.
        centres.RecordNewElm_I(centre);
        if (!tooth)
            continue;
        tooth->OptimStruct(1, 1, nullptr);
        *centre = AreaCentre(*tooth);
        cloud.AddPointInMemory(*centre);
    }
    std::unique_ptr<TableSimpleOf<GMultiLine>> chains(cloud.Chain(0, 0.0f, true, 0, 0.0f));
    if (chains && chains->m_Count > 0 && chains->GetAt(0)) {
        m_CenterLine = *chains->GetAt(0);
        // The chain yields only points, so each one is matched back to its tooth by the nearest
        // centre. The strict comparison gives a tie to the lower index.
        for (unsigned long k = 0; k < m_CenterLine.GetNumber(); ++k) {
            const GVertex& p = *m_CenterLine.GetVertex(k);
            double best = 1e30;
            long nearest = -1;
            for (unsigned long i = 0; i < teeth.m_Count; ++i) {
                // A null tooth has a placeholder centre at the origin, which could otherwise win
                // as the nearest.
                if (!teeth.GetAt(i))
                    continue;
                const double d = GPointDouble::DistSquare(p, *centres.GetAt(i));
                if (d < best) {
                    best = d;
                    nearest = static_cast<long>(i);
                }
            }
            if (nearest >= 0)
                m_Teeth.RecordNewElm_I(teeth.GetAt(nearest));
        }
    }
    if (chains)
        GMultiLine::DestroyTable(chains.release(), 1);

    GMultiLine contacts;
    for (unsigned long i = 1; i < m_Teeth.m_Count; ++i) {
        GPolyhedron* previous = m_Teeth.GetAt(i - 1);
        GPolyhedron* current = m_Teeth.GetAt(i);
        const GPointDouble cPrev = AreaCentre(*previous);
        const GPointDouble cCur = AreaCentre(*current);
        // The direction runs from the current centre to the previous one. With centres at x = 0
        // (previous) and x = 10 (current) it becomes (-1, 0, 0): the current centre is projected
        // along it onto the previous tooth, giving p, and the previous centre the opposite way
        // onto the current tooth, giving q.
        GVector3 d = cPrev - cCur;
        GPointDouble p, q;
        GTriangle1* t = nullptr;
        // Coinciding centres give no direction to normalise or project along, so they count as a
        // failed pair.
        bool found = d.SquareNorm() > 0.0;
        if (found) {
            d.SetNormed();
            const GVector3 back = -d;
            char error[E_Exception::MessageSize] = "";
            found = cCur.ProjectOnPoly(*previous, &d, p, t, error, 0, nullptr) == 0 &&
                    cPrev.ProjectOnPoly(*current, &back, q, t, error, 0, nullptr) == 0;
        }
        if (!found) {
            // One failed pair gives up the whole row: with the centre line empty, GetCenterLine
            // and SetCenterLine refuse every index.
            m_CenterLine.Clear();
            m_Teeth.Clear();
            return;
        }
        m_Junctions.RecordNewElm_I(new ToothJunction(previous, p, current, q));
        contacts.InsertLast(p, -1.0f);
        contacts.InsertLast(q, -1.0f);
    }
    // The line through the centres served only for the ordering; from here the member holds
    // contact pairs. Three teeth give four points, and junction 1 owns vertices 2 and 3.
    m_CenterLine.Swap(contacts);
}

VtnToothJunc::VtnToothJunc(GPolyhedron* toothA, const GPointDouble& contactA, const GMultiLine& realA,
                           GPolyhedron* toothB, const GPointDouble& contactB, const GMultiLine& realB,
                           const GMultiLine& junctionLine)
{
    m_Teeth.RecordNewElm_I(toothA);
    m_Teeth.RecordNewElm_I(toothB);
    m_CenterLine.InsertLast(contactA, -1.0f);
    m_CenterLine.InsertLast(contactB, -1.0f);
    auto* junction = new ToothJunction(toothA, contactA, toothB, contactB);
    m_Junctions.RecordNewElm_I(junction);
    junction->m_JunctionLine = new GMultiLine(junctionLine);
    const GMultiLine* given[3] = {&realA, &realB, &junctionLine};
    // k selects the target: 0 for side A, 1 for side B, 2 for the junction line. An accepted copy
    // belongs to the junction; a refused one is still owned here and must be deleted.
    for (unsigned short k = 0; k < 3; ++k) {
        auto* copy = new GMultiLine(*given[k]);
        if (SetRealContour(copy, 0, k) != 0)
            delete copy;
    }
}

VtnToothJunc::~VtnToothJunc()
{
    m_Junctions.DeleteAll();
}

ToothJunction* VtnToothJunc::Junction(long i) const
{
    if (i < 0 || static_cast<unsigned long>(i) >= m_Junctions.m_Count)
        return nullptr;
    return m_Junctions.GetAt(static_cast<unsigned long>(i));
}

// Returns 0 and fills two points, or 1 with the output untouched. With six vertices the valid
// indexes are 0 to 2, and index 2 reads vertices 4 and 5.
long VtnToothJunc::GetCenterLine(long i, GPointDouble* out)
{
    // i against half the count: 2i + 2 could overflow.
    if (!out || i < 0 || static_cast<unsigned long>(i) >= m_CenterLine.GetNumber() / 2)
        return 1;
    out[0] = *m_CenterLine.GetVertex(2 * i);
    out[1] = *m_CenterLine.GetVertex(2 * i + 1);
    return 0;
}

// Accepts the two points in either order, stores them as side A then side B, and rebuilds the
// junction from them. Returns 0, or 1 on bad input, a failed projection or an exception.
long VtnToothJunc::SetCenterLine(long i, GPointDouble* points)
{
    try {
        if (!points || i < 0 || static_cast<unsigned long>(i) >= m_CenterLine.GetNumber() / 2 || !Junction(i) ||
            !Finite(points[0]) || !Finite(points[1]))
            return 1;
        ToothJunction* old = Junction(i);
        GPolyhedron* toothA = old->m_A.m_Tooth;
        GPolyhedron* toothB = old->m_B.m_Tooth;
        GPointDouble onA, onB;
        GTriangle1* t = nullptr;
        char error[E_Exception::MessageSize] = "";
        if (points[0].ProjectOnPoly(*toothA, nullptr, onA, t, error, 0, nullptr) != 0 ||
            points[0].ProjectOnPoly(*toothB, nullptr, onB, t, error, 0, nullptr) != 0)
            return 1;
        // Only the first point decides the order. At 0.2 from tooth A and 1.5 from tooth B the
        // points stay as given; with the distances reversed, or equal, they are swapped.
        const bool inOrder = GPointDouble::Distance(points[0], onB) > GPointDouble::Distance(points[0], onA);
        GVertex* first = m_CenterLine.GetVertex(2 * i);
        GVertex* second = m_CenterLine.GetVertex(2 * i + 1);
        const GPointDouble& pa = inOrder ? points[0] : points[1];
        const GPointDouble& pb = inOrder ? points[1] : points[0];
        first->x = pa.x;
        first->y = pa.y;
        first->z = pa.z;
        second->x = pb.x;
        second->y = pb.y;
        second->z = pb.z;
        // The new junction is complete before the table changes, so a throwing constructor leaves
        // the old one in place. Only the teeth are carried over, not the old contours or type.
        auto replacement = std::make_unique<ToothJunction>(toothA, *first, toothB, *second);
        m_Junctions[static_cast<unsigned long>(i)] = replacement.release();
        delete old;
        return 0;
    } catch (...) {
        return 1;
    }
}

int VtnToothJunc::ToothMeshJunction(long i, GPolyhedron*& toothA, GPolyhedron*& toothB)
{
    try {
        ToothJunction* j = Junction(i);
        if (!j)
            return 1;
        toothA = j->m_A.m_Tooth;
        toothB = j->m_B.m_Tooth;
        return 0;
    } catch (...) {
        return 1;
    }
}

// Hands out the junction's own lines, not copies: the caller must not delete them, and they do not
// outlive the junction. All three must exist, otherwise the arguments stay unchanged.
long VtnToothJunc::GetRealContours(long i, GMultiLine*& junctionLine, GMultiLine*& realA, GMultiLine*& realB)
{
    ToothJunction* j = Junction(i);
    if (!j || !j->m_JunctionLine || !j->m_A.m_RealContour || !j->m_B.m_RealContour)
        return 1;
    junctionLine = j->m_JunctionLine;
    realA = j->m_A.m_RealContour;
    realB = j->m_B.m_RealContour;
    return 0;
}

// On 0 the junction takes over the contour; on 1 it still belongs to the caller, who has to free
// it.
long VtnToothJunc::SetRealContour(GMultiLine* contour, unsigned short i, unsigned short k)
{
    ToothJunction* j = Junction(i);
    if (!j || !contour || k > 2)
        return 1;
    if (j->AttachRealContour(contour, static_cast<short>(k)) != 0)
        return 1;
    // Type 3 marks contours that were handed in; ContourJunction accepts only 0 to 2.
    j->m_Type = 3;
    return 0;
}

// Appends copies owned by the caller in the order side A, side B, junction line, whereas
// GetRealContours puts the junction line first. Returns 1 without a junction, 2 for refused
// arguments or an exception, else the result of the computation.
long VtnToothJunc::ContourJunction(long i, long type, float flare, float facing, float& area, float& sideArea,
                                   TableSimpleOf<GMultiLine>& out)
{
    ToothJunction* j = Junction(i);
    if (!j)
        return 1;
    // NaN fails every comparison the shapes make: refuse it before the old
    // contours are dropped.
    if (!std::isfinite(flare) || !std::isfinite(facing) || !std::isfinite(area) || type < 0 || type > 2)
        return 2;
    try {
        const long r = j->ComputeContours(type, flare, facing, area, sideArea);
        if (r != 0)
            return r;
        out.RecordNewElm_I(new GMultiLine(*j->m_A.m_RealContour));
        out.RecordNewElm_I(new GMultiLine(*j->m_B.m_RealContour));
        out.RecordNewElm_I(new GMultiLine(*j->m_JunctionLine));
        return 0;
    } catch (...) {
        return 2;
    }
}

void VtnToothJunc::GetJuncParam(unsigned int i, long& type, float& spread, float& facing, float& smallest,
                                float& largest)
{
    const ToothJunction* j = i < m_Junctions.m_Count ? m_Junctions.GetAt(i) : nullptr;
    if (!j || !j->m_JunctionLine || !j->m_A.m_RealContour || !j->m_B.m_RealContour ||
        j->m_JunctionLine->GetNumber() != j->m_A.m_RealContour->GetNumber() ||
        j->m_JunctionLine->GetNumber() != j->m_B.m_RealContour->GetNumber()) {
        // Without three contours of equal vertex count only the type and the two areas are set;
        // spread and facing keep the caller's values.
        type = 3;
        smallest = largest = 0.0f;
        return;
    }
    type = j->m_Type;
    smallest = std::min({j->m_JunctionArea, j->m_A.m_RealArea, j->m_B.m_RealArea});
    largest = std::max({j->m_JunctionArea, j->m_A.m_RealArea, j->m_B.m_RealArea});
    const double length = j->m_JunctionLine->GetPerimeter();
    // The spread is the area difference per unit of junction-line length: areas 10, 12 and 15 on a
    // length of 20 give 5 / 20 = 0.25. A line without length gives 0 instead of a division by
    // zero.
    spread = length > 0.0 ? static_cast<float>((largest - smallest) / length) : 0.0f;
    facing = j->m_A.m_FacingLimit;
}

GPolyhedron* VtnToothJunc::MeshJunction(long i)
{
    ToothJunction* j = Junction(i);
    if (!j)
        return nullptr;
    try {
        return j->BuildJunctionMesh();
    } catch (...) {
        return nullptr;
    }
}

// Cuts copies, so the teeth in m_Teeth stay whole. The caller owns the returned table and its
// meshes; null means that no cut succeeded or that something threw.
TableSimpleOf<GPolyhedron>* VtnToothJunc::GetTeethWithHoles(Thermometer* progress)
{
    auto result = std::make_unique<TableSimpleOf<GPolyhedron>>();
    try {
        const unsigned long n = m_Teeth.m_Count;
        for (unsigned long i = 0; i < n; ++i)
            result->RecordNewElm_I(new GPolyhedron(*m_Teeth.GetAt(i)));
        // End teeth have one neighbour and inner ones two, so n teeth have at most 2n - 2
        // contours: 6 for four teeth. The progress fractions then run 1/6, 1/5 and so on up to 1.
        long remaining = static_cast<long>(2 * n) - 2;
        bool cut = false;
        for (unsigned long i = 0; i < n; ++i) {
            GMultiLine* contours[2] = {nullptr, nullptr};
            // Tooth i is side B of the junction before it and side A of the one after it.
            if (i >= 1 && Junction(static_cast<long>(i) - 1))
                contours[0] = Junction(static_cast<long>(i) - 1)->m_B.m_RealContour;
            if (i + 1 < n && Junction(static_cast<long>(i)))
                contours[1] = Junction(static_cast<long>(i))->m_A.m_RealContour;
            for (GMultiLine* contour : contours) {
                if (!contour)
                    continue;
                std::unique_ptr<Thermometer> sub;
                if (progress && remaining > 0)
                    sub = std::make_unique<Thermometer>(1.0f / static_cast<float>(remaining), 1, progress);
                --remaining;
                // Read again for each contour, because the first cut may have replaced the mesh
                // and the second must go on from that result.
                GPolyhedron* copy = (*result)[i];
                TableSimpleOf<GMultiLine> lines;
                lines.RecordNewElm(contour);
                char error[E_Exception::MessageSize] = "";
                std::unique_ptr<TableSimpleOf<GPolyhedron>> pieces(
                    GPolyhedron::MeshContour(nullptr, nullptr, copy, &lines, 0.0f, 2, 1, sub.get(), error, 2, 0.0f));
                if (!pieces)
                    continue;
                // The cut may hand back the working copy itself as a piece:
                // it is deleted once, whatever the outcome.
                GPolyhedron* kept = nullptr;
                // Fewer than two pieces means the contour separated nothing, and the working copy
                // stays. Otherwise the piece with the most triangles is taken as the tooth: of
                // 5000 and 80, the 5000 stay.
                if (pieces->m_Count > 1) {
                    for (unsigned long k = pieces->m_Count; k-- > 0;) {
                        GPolyhedron* piece = pieces->GetAt(k);
                        if (piece && (!kept || piece->m_Triangles.GetCount() > kept->m_Triangles.GetCount()))
                            kept = piece;
                    }
                }
                for (unsigned long k = 0; k < pieces->m_Count; ++k) {
                    GPolyhedron* piece = pieces->GetAt(k);
                    if (piece != kept && piece != copy)
                        delete piece;
                }
                if (kept && kept != copy) {
                    (*result)[i] = kept;
                    delete copy;
                }
                if (kept)
                    cut = true;
            }
        }
        if (cut)
            return result.release();
    } catch (...) {
    }
    // Reached when nothing was cut or an exception was caught: the copies are freed here, since
    // the smart pointer deletes only the table.
    result->DeleteAll();
    return nullptr;
}

TableSimpleOf<GPolyhedron>* VtnToothJunc::GetMergedResult(Thermometer* progress)
{
    std::unique_ptr<TableSimpleOf<GPolyhedron>> parts;
    {
        // The inner block ends this partial progress before the fusion below reports to the same
        // parent.
        std::unique_ptr<Thermometer> sub;
        if (progress)
            sub = std::make_unique<Thermometer>(0.5f, 1, progress);
        parts.reset(GetTeethWithHoles(sub.get()));
    }
    if (!parts)
        return nullptr;
    // Declared after parts, so it is destroyed first and deletes the meshes while their table
    // still exists, also when the fusion throws.
    struct Owner {
        TableSimpleOf<GPolyhedron>& table;
        ~Owner() { table.DeleteAll(); }
    } owner{*parts};
    // A junction that yields no mesh is left out, and the fusion goes on with the rest.
    for (unsigned long i = 0; i < m_Junctions.m_Count; ++i)
        if (GPolyhedron* mesh = MeshJunction(static_cast<long>(i)))
            parts->RecordNewElm_I(mesh);
    long count = 0;
    char error[E_Exception::MessageSize] = "";
    return GPolyhedron::Fusion(*parts, 1, nullptr, count, progress, error, 0.0f, 0.005f);
}
