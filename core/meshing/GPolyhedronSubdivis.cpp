// GPolyhedron::SubdivisPoly: splits too-long edges at their midpoints and
// re-fills both sides of each split with the Delaunay cavity of the point
// insertion, keeping away from constraint polylines (and, unless asked, from
// the free borders).
#include <cstdint>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/NewTriangleTracking.h"
#include "core/mesh/VtnRecursVoro.h"
#include "core/meshing/CavityRecords.h"
#include "core/meshing/MeshPoolsAhead.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/spatial/PointRun.h"
#include "core/spatial/SelPrcSegPnt_3D.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxBaseSegment3D.h"

namespace {

// Both work tables are filled and emptied at every split: they keep their
// slot arrays instead of giving them back and growing them again.
void EmptyKeepingSlots(TableSimple& table)
{
    table.m_Count = 0;
    table.m_Start = 0;
}

// Which slots of the triangle table still need a visit. A triangle whose
// three edges are short enough (its vertices never move here) stays so for
// as long as it lives, so its slot needs no second visit until another
// triangle comes into it: a new one, or one moved there when the slot's
// triangle was deleted. Later sweeps then visit only those slots, with the
// same outcome as a visit of every slot.
class SlotsToVisit {
public:
    explicit SlotsToVisit(GPolyhedron& mesh)
        : m_Mesh(mesh), m_Saved(mesh.m_ReleasedPositions), m_Pending(mesh.m_Triangles.GetCount(), 1)
    {
        m_Mesh.m_ReleasedPositions = &m_Released;
    }
    ~SlotsToVisit() { m_Mesh.m_ReleasedPositions = m_Saved; }
    SlotsToVisit(const SlotsToVisit&) = delete;
    SlotsToVisit& operator=(const SlotsToVisit&) = delete;

    bool Pending(unsigned long slot) const { return slot >= m_Pending.size() || m_Pending[slot]; }
    void Done(unsigned long slot)
    {
        if (slot < m_Pending.size())
            m_Pending[slot] = 0;
    }
    // After a split: the slots that received a triangle (fresh ones and
    // those refilled when their triangle went) need a visit again.
    void Changed(TableSimpleOf<GTriangle1>& fresh)
    {
        const unsigned long count = m_Mesh.m_Triangles.GetCount();
        if (m_Pending.size() < count)
            m_Pending.resize(count, 1);
        for (unsigned long k = 0; k < m_Released.m_Count; ++k) {
            const auto slot = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(m_Released.m_Slots[m_Released.m_Start + k]));
            if (slot < count)
                m_Pending[slot] = 1;
        }
        EmptyKeepingSlots(m_Released);
        for (unsigned long k = 0; k < fresh.m_Count; ++k)
            m_Pending[fresh.GetAt(k)->m_Index] = 1;
    }

private:
    GPolyhedron& m_Mesh;
    TableSimple* m_Saved;
    TableSimple m_Released;
    std::vector<unsigned char> m_Pending;
};

// The segment index of the constraints and (without border splitting) the
// mesh's own border loops; null when there is nothing to respect.
std::unique_ptr<VoxBaseSegment3D> BuildConstraintIndex(const GPolyhedron& mesh, long splitBorder,
                                                       TableSimpleOf<GMultiLine>* constraints)
{
    TableSimpleOf<GMultiLine> lines;
    if (constraints)
        for (unsigned long i = 0; i < constraints->m_Count; ++i)
            if (GMultiLine* l = constraints->GetAt(i))
                lines.RecordNewElm(l);
    std::unique_ptr<TableSimpleOf<GMultiLine>> borders;
    if (!splitBorder)
        borders.reset(mesh.ContourPolyhedron());
    struct LoopsDeleter {
        TableSimpleOf<GMultiLine>* t;
        ~LoopsDeleter()
        {
            if (t)
                for (unsigned long i = 0; i < t->m_Count; ++i)
                    delete t->GetAt(i);
        }
    } freeLoops{borders.get()};
    if (borders)
        for (unsigned long i = 0; i < borders->m_Count; ++i)
            lines.RecordNewElm(borders->GetAt(i));
    std::vector<PointRun> runs = GMultiLine::GetPointRuns(lines);
    std::vector<PointRun> used;
    for (const PointRun& r : runs)
        if (r.points && r.count >= 2)
            used.push_back(r);
    if (used.empty())
        return nullptr;
    return std::make_unique<VoxBaseSegment3D>(used.data(), static_cast<unsigned long>(used.size()), short(0));
}

double NearestConstraintSquare(VoxBaseSegment3D& index, const GPointDouble& p)
{
    SelPrcSegPnt_3D proc(p);
    SelectHit best{nullptr, 0.0f};
    VoxOcUtil3D::Cell root;
    index.RootCell(root);
    if (!root.node)
        return 1e300;
    VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best);
    return best.element ? proc.m_Best : 1e300;
}

}  // namespace

void GPolyhedron::SubdivisPoly(float size, long splitBorder, float cosLimit, Thermometer* thermometer,
                               TableSimpleOf<GMultiLine>* constraints)
{
    ThermProgress progress(thermometer, VtnString("Meshing..."), 13);
    progress.RecalculateRatio(static_cast<unsigned int>(5 * m_Triangles.GetCount() + 1));
    const double s2 = static_cast<double>(size) * static_cast<double>(size);
    NewTriangleTracking tracking(*this);
    SlotsToVisit slots(*this);
    std::unique_ptr<VoxBaseSegment3D> index = BuildConstraintIndex(*this, splitBorder, constraints);

    // Every split adds a vertex and about two triangles: a worker faults
    // the pools' next pages while the splits go on. How many splits come is
    // not known, so the step is small: little memory waits unused at the
    // end, and a worker faults a step far faster than the splits fill it.
    MeshPoolsAhead ahead(~0ul, 1ul << 12);
    // The two sides' cavity records, kept from one split to the next.
    CavityRecords side1, side2;
    unsigned long splits = 0;
    bool havePrevious = false;
    GPointDouble previous;
    unsigned long start = 0;
    for (;;) {
        unsigned long lowest = 2000000000ul;
        unsigned long pending = 0;  // visits not yet reported to the progress
        for (unsigned long i = start; i < m_Triangles.GetCount(); ++i) {
            if (++pending == 1024) {
                progress.Progress(static_cast<double>(pending), 2);
                pending = 0;
            }
            if (!slots.Pending(i))
                continue;
            // Most visits only read a triangle and its corners, scattered in
            // the pools on a large mesh: the triangle a few slots ahead is
            // asked for from memory, and the corners of a nearer one.
            if (i + 16 < m_Triangles.GetCount() && slots.Pending(i + 16))
                __builtin_prefetch(m_Triangles.GetAt(i + 16));
            if (i + 8 < m_Triangles.GetCount() && slots.Pending(i + 8))
                for (const GVertex1* v : m_Triangles.GetAt(i + 8)->m_Vertex)
                    __builtin_prefetch(v);
            GTriangle1* T = m_Triangles.GetAt(i);
            double L[3];
            bool tooLong = false;
            for (long e = 0; e < 3; ++e) {
                L[e] = !splitBorder && !T->m_Neighbour[e]
                           ? 0.0
                           : GPointDouble::DistSquare(*T->m_Vertex[e], *T->m_Vertex[(e + 1) % 3]);
                tooLong |= L[e] > s2;
            }
            // Most visits end here: every edge is short enough.
            if (!tooLong) {
                slots.Done(i);
                continue;
            }
            // Constraint-flagged edges are never split.
            for (short e = 0; e < 3; ++e)
                if (T->GetEdgeFlag(e) == 1)
                    L[e] = 0.0;
            for (;;) {
                long e = 2;
                if (L[0] > L[1] && L[0] > L[2])
                    e = 0;
                else if (L[1] >= L[0] && L[1] > L[2])
                    e = 1;
                if (!(L[e] > s2))
                    break;
                GVertex1* A = T->m_Vertex[e];
                GVertex1* B = T->m_Vertex[(e + 1) % 3];
                GTriangle1* N = T->m_Neighbour[e];
                const GPointDouble M = (*A + *B) / 2.0;
                if (havePrevious && GPointDouble::DistSquare(M, previous) < s2) {
                    L[e] = 0.0;
                    continue;
                }
                if (index && NearestConstraintSquare(*index, M) < s2 / 4.0) {
                    L[e] = 0.0;
                    continue;
                }
                Matrix3x3 frame;
                GVector3 normal;
                T->GetLocalFrame(e, 4, &frame, &normal, -0.996f);
                GPointDouble a3, b3;
                Matrix3x3::ProductMatrixPoint(frame, *A, a3);
                Matrix3x3::ProductMatrixPoint(frame, *B, b3);
                GPointDouble m3((a3.x + b3.x) / 2.0, (a3.y + b3.y) / 2.0, 0.0);
                GVertex1 probe(M);
                const long depth = static_cast<long>(VtnRecursVoro::Limit(6));
                side1.Truncate(0);
                GTriangle1* list1 = InsertionCavity(side1, depth, &probe, &m3, &frame, T, B, A, &b3, &a3, 1,
                                                    &normal, cosLimit);
                if (!side1.Size()) {
                    L[e] = 0.0;
                    continue;
                }
                side2.Truncate(0);
                GTriangle1* list2 =
                    N ? InsertionCavity(side2, depth, &probe, &m3, &frame, N, A, B, &a3, &b3, 1, &normal, cosLimit)
                      : nullptr;
                if (N && !side2.Size()) {
                    L[e] = 0.0;
                    continue;
                }
                ahead.Check(m_Vertices.GetCount(), splits++);
                auto* nv = new GVertex1(M);
                RegisterVertex(nv);
                GTriangle1* first1 = nullptr;
                GTriangle1* last1 = nullptr;
                FanFillCavityRecords(*this, side1, list1, B, A, T, nv, &first1, &last1, &normal, nullptr);
                if (N) {
                    GTriangle1* first2 = nullptr;
                    GTriangle1* last2 = nullptr;
                    FanFillCavityRecords(*this, side2, list2, A, B, N, nv, &first2, &last2, &normal, nullptr);
                    if (first1 && last2) {
                        first1->m_Neighbour[2] = last2;
                        last2->m_Neighbour[1] = first1;
                    }
                    if (last1 && first2) {
                        last1->m_Neighbour[1] = first2;
                        first2->m_Neighbour[2] = last1;
                    }
                }
                // The sweep passed the slots below i (and i itself, which now
                // holds another triangle): restart from the lowest of them
                // that received a new triangle.
                TableSimpleOf<GTriangle1>& fresh = tracking.Table();
                slots.Changed(fresh);
                for (unsigned long k = 0; k < fresh.m_Count; ++k) {
                    const unsigned long pos = fresh.GetAt(k)->m_Index;
                    if (pos <= i && pos < lowest)
                        lowest = pos;
                }
                EmptyKeepingSlots(fresh);
                previous = M;
                havePrevious = true;
                break;
            }
        }
        if (lowest < m_Triangles.GetCount())
            start = lowest;
        else
            break;
    }
}
