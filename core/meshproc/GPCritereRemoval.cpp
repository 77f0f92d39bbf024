// Removal of one vertex with the refilling of its hole, and the decision of
// whether to remove it, on meshes whose vertices carry decimation records.
#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"

namespace {

template <class T>
T* SlotAt(const TableSimple& table, unsigned long i)
{
    return static_cast<T*>(table.m_Slots[table.m_Start + i]);
}

}  // namespace

GTriangle1* GPCritere::FindStartTriangle(GVertex1* v)
{
    const GPCritere& r = *Of(v);
    for (unsigned long i = 0; i < r.m_Triangles.m_Count; ++i) {
        GTriangle1* t = SlotAt<GTriangle1>(r.m_Triangles, i);
        long k = 0;
        while (k < 3 && t->m_Vertex[k] != v)
            ++k;
        if (k == 3)
            throw E_PointNotInFacet(v, t);
        GTriangle1* across = t->m_Neighbour[(k + 1) % 3];
        if (!across)
            continue;
        bool fixed = false;
        for (GVertex1* c : across->m_Vertex) {
            const GPCritere* rc = Of(c);
            if (rc && rc->m_State == Fixed)
                fixed = true;
        }
        if (!fixed)
            return across;
    }
    return nullptr;
}

long GPCritere::SuppressionPoint(GVertex1* v, TableSimpleOf<GVertex1>& removed, long /*type*/,
                                 TableSimpleOf<GVertex1>& ring, GPolyhedron& mesh, GTriangle1Search* search,
                                 std::vector<RemovedCriteria>* saved)
{
    const GPCritere& r = *Of(v);
    for (unsigned long i = 0; i < r.m_Neighbours.m_Count; ++i) {
        GVertex1* u = SlotAt<GVertex1>(r.m_Neighbours, i);
        if (Of(u)->m_State == Fixed)
            break;
        ring.RecordNewElm_I(u);
    }
    // A vertex next to a border vertex is never removed.
    if (ring.m_Count != r.m_Neighbours.m_Count) {
        ring.m_Count = 0;
        ring.m_Start = 0;
        return 0;
    }
    GTriangle1* start = FindStartTriangle(v);
    if (!start) {
        ring.m_Count = 0;
        ring.m_Start = 0;
        return 0;
    }
    removed.RecordNewElm_I(v);
    if (saved)
        saved->push_back({v, r.m_MeanCurvature, r.m_Planarity, r.m_Curvature});
    if (search)
        for (unsigned long i = 0; i < r.m_Triangles.m_Count; ++i)
            search->Remove(SlotAt<GTriangle1>(r.m_Triangles, i));
    mesh.DeleteVertex(v);  // frees the record r
    for (unsigned long i = 0; i < ring.m_Count; ++i)
        ring.GetAt(i)->SetAttribBit2(1);
    RefillHole(start, mesh, ring, search);
    return 1;
}

void GPCritere::RefillHole(GTriangle1* start, GPolyhedron& mesh, TableSimpleOf<GVertex1>& ring,
                           GTriangle1Search* search)
{
    mesh.FillOrSmoothHolesFromFacet(start, nullptr, -1.0, -1.0f, search, 1, 0.0f);
    for (unsigned long i = 0; i < ring.m_Count; ++i) {
        GVertex1* u = ring.GetAt(i);
        GPCritere* ru = Of(u);
        if (ru->m_Triangles.m_Count == 0 || SlotAt<GTriangle1>(ru->m_Triangles, 0)->m_Poly != &mesh)
            throw E_NotReciprocalLink();
        RefreshRecord(u);
        for (unsigned long j = 0; j < ru->m_Triangles.m_Count; ++j) {
            GTriangle1* t = SlotAt<GTriangle1>(ru->m_Triangles, j);
            long k = 0;
            while (k < 3 && t->m_Vertex[k] != u)
                ++k;
            if (t->m_Poly != &mesh || k == 3)
                throw E_NotReciprocalLink();
            if (!t->m_Neighbour[k] || !t->m_Neighbour[(k + 2) % 3])
                throw E_NeighborDontExist();
        }
        CalculCriterePoint(*u);
    }
}

namespace {

// The body of ProcessPoint. A vertex removed without being recorded is
// freed here when a recursive visit removed it; the caller's own vertex is
// the caller's to free.
long ProcessPointAt(GVertex1* v, TableSimpleOf<GVertex1>& removed, GPolyhedron& mesh, GTriangle1Search* search,
                    long depth, int& removedCount, int& movedCount, long type, double distance, long moveFlag,
                    double moveTarget, std::vector<GPCritere::RemovedCriteria>* saved, bool top)
{
    const long decision = GPCritere::ClassifyPoint(v, type, distance);
    if (decision == 1) {
        TableSimpleOf<GVertex1> ring;
        if (GPCritere::SuppressionPoint(v, removed, type, ring, mesh, search, saved)) {
            ++removedCount;
            long result = 1;
            if (depth != 0)
                for (unsigned long i = 0; i < ring.m_Count; ++i) {
                    GVertex1* u = ring.GetAt(i);
                    const GPCritere* ru = GPCritere::Of(u);
                    if (ru && ru->m_Triangles.m_Count > 0)
                        result += ProcessPointAt(u, removed, mesh, search, depth - 1, removedCount, movedCount, type,
                                                 distance, moveFlag, moveTarget, saved, false);
                }
            return result;
        }
        if (moveFlag == 1) {
            long moved = movedCount;
            GPCritere::UpdateZoneVertex(v, moved, moveTarget, 0.0f);
            movedCount = static_cast<int>(moved);
        }
        return 0;
    }
    if (decision == 3) {
        TableSimpleOf<GVertex1> ring;
        TableSimpleOf<GVertex1> discarded;
        if (GPCritere::SuppressionPoint(v, discarded, type, ring, mesh, search)) {
            ++removedCount;
            if (!top)
                delete v;
            return 1;
        }
    }
    return 0;
}

}  // namespace

long GPCritere::ProcessPoint(GVertex1* v, TableSimpleOf<GVertex1>& removed, GPolyhedron& mesh,
                             GTriangle1Search* search, long depth, int& removedCount, int& movedCount, long type,
                             double distance, long moveFlag, double moveTarget,
                             std::vector<RemovedCriteria>* saved)
{
    return ProcessPointAt(v, removed, mesh, search, depth, removedCount, movedCount, type, distance, moveFlag,
                          moveTarget, saved, true);
}
