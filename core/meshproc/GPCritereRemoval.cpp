// Removal of one vertex with the refilling of its hole, and the decision of
// whether to remove it, on meshes whose vertices carry decimation records.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/meshedit/SmallHoleFill.h"
#include "core/meshproc/RemovalWindow.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"

namespace {

template <class T>
T* SlotAt(const TableSimple& table, unsigned long i)
{
    return static_cast<T*>(table.m_Slots[table.m_Start + i]);
}

// What the removal of one vertex destroys, kept so that a removal whose
// hole the filler cannot close is put back exactly: the fan's triangles
// (corners, flags, links and table positions), the vertex's position in its
// table and the criteria of its record (its lists are the fan and the
// ring), where the ring's records listed the vertex and the fan, and the
// ring's attribute words and triangle links, which the removal and the
// filler change. A ring whose vertices crowd onto one line (hidden vertices
// pushed onto one silhouette segment) with edges already joining some of
// them outside the fan leaves the filler no corner to cut.
class FanUndo {
    // (The types first: the scratch holds them.)
    struct Facet {
        GTriangle1* old = nullptr;
        GVertex1* corner[3] = {};
        GTriangle1* outer[3] = {};
        long inner[3] = {-1, -1, -1};
        int outerEdge[3] = {-1, -1, -1};
        uint32_t flags = 0;
        unsigned char texture = 0;
        signed char normal[3] = {};
        void* link = nullptr;
        unsigned long slot = 0;
    };
    struct RingVertex {
        GVertex1* vertex;
        uint32_t attrib;
        GTriangle1* triangle;
        long vertexAt;  // where its record listed the vertex, -1 nowhere
        size_t listedBegin;  // its entries of m_Listed
        size_t listedEnd;
    };
    // A fan triangle's entry in a ring record's triangle list.
    struct Listed {
        unsigned long at;
        unsigned long fan;
    };

    // The lists of one removal. Each thread keeps one set and reuses its
    // room from removal to removal; a removal started while the set is in
    // use (none does so today) takes a set of its own.
    struct Scratch {
        std::vector<Facet> fan;
        std::vector<const GTriangle1*> old;  // the fan's triangles, side by side for FanIndex
        std::vector<unsigned long> at;
        std::vector<RingVertex> ringVertices;
        std::vector<bool> taken;
        std::vector<Listed> listed;
        std::vector<GTriangle1*> made;
        bool busy = false;
    };
    static Scratch& TakeScratch(std::unique_ptr<Scratch>& own)
    {
        thread_local Scratch shared;
        Scratch* s = &shared;
        if (s->busy) {
            own = std::make_unique<Scratch>();
            s = own.get();
        }
        s->busy = true;
        s->fan.clear();
        s->old.clear();
        s->ringVertices.clear();
        s->listed.clear();
        return *s;
    }

public:
    FanUndo(GVertex1* v, const TableSimpleOf<GVertex1>& ring, GPolyhedron& mesh)
        : m_Scratch(TakeScratch(m_Own)),
          m_Fan(m_Scratch.fan),
          m_RingVertices(m_Scratch.ringVertices),
          m_Listed(m_Scratch.listed),
          m_Vertex(v),
          m_VertexSlot(v->m_Index),
          m_VertexTriangle(v->m_Triangle),
          m_Ring(ring)
    {
        GPCritere& record = *GPCritere::Of(v);
        {
            // The criteria alone: the lists are the fan and the ring.
            TableSimple neighbours, triangles;
            TableSimple::Swap(neighbours, record.m_Neighbours);
            TableSimple::Swap(triangles, record.m_Triangles);
            m_Criteria = record;
            TableSimple::Swap(neighbours, record.m_Neighbours);
            TableSimple::Swap(triangles, record.m_Triangles);
        }
        const unsigned long n = record.m_Triangles.m_Count;
        m_Fan.resize(n);
        m_FanAtVertex = true;
        for (unsigned long i = 0; i < n; ++i) {
            m_Fan[i].old = SlotAt<GTriangle1>(record.m_Triangles, i);
            m_Scratch.old.push_back(m_Fan[i].old);
            const GTriangle1* t = m_Fan[i].old;
            m_FanAtVertex = m_FanAtVertex && (t->m_Vertex[0] == v || t->m_Vertex[1] == v || t->m_Vertex[2] == v);
        }
        for (unsigned long i = 0; i < n; ++i) {
            Facet& f = m_Fan[i];
            const GTriangle1* t = f.old;
            for (int k = 0; k < 3; ++k) {
                f.corner[k] = t->m_Vertex[k];
                f.inner[k] = FanIndex(t->m_Neighbour[k]);
                f.outer[k] = f.inner[k] < 0 ? t->m_Neighbour[k] : nullptr;
                f.outerEdge[k] = -1;
                if (GTriangle1* o = f.outer[k])
                    for (int j = 0; j < 3; ++j)
                        if (o->m_Neighbour[j] == t)
                            f.outerEdge[k] = j;
                f.normal[k] = t->m_Normal[k];
            }
            f.flags = t->LoadFlags();
            f.texture = t->m_TextureNumber;
            f.link = t->m_Link;
        }
        // DeleteVertex frees the fan in record order, each freed triangle's
        // slot taking the table's last one: the slot each had when freed.
        std::vector<unsigned long>& at = m_Scratch.at;
        at.assign(n, 0);
        for (unsigned long i = 0; i < n; ++i)
            at[i] = m_Fan[i].old->m_Index;
        unsigned long count = mesh.m_Triangles.GetCount();
        for (unsigned long i = 0; i < n; ++i) {
            m_Fan[i].slot = at[i];
            --count;
            for (unsigned long j = i + 1; j < n; ++j)
                if (at[j] == count)
                    at[j] = at[i];
        }
        // Where each ring record lists the vertex and the fan's triangles:
        // DeleteVertex takes those entries out, keeping the others' order.
        m_RingVertices.reserve(ring.m_Count);
        std::vector<bool>& taken = m_Scratch.taken;
        for (unsigned long i = 0; i < ring.m_Count; ++i) {
            GVertex1* u = ring.GetAt(i);
            const GPCritere& r = *GPCritere::Of(u);
            RingVertex rv{u, u->m_Attrib, u->m_Triangle, -1, m_Listed.size(), 0};
            for (unsigned long k = 0; k < r.m_Neighbours.m_Count; ++k)
                if (SlotAt<GVertex1>(r.m_Neighbours, k) == v) {
                    rv.vertexAt = static_cast<long>(k);
                    break;
                }
            // (DeleteVertex takes out a fan triangle's first entry in the
            // record of each of its corners.)
            taken.assign(n, false);
            for (unsigned long k = 0; k < r.m_Triangles.m_Count; ++k) {
                const long f = FanIndex(SlotAt<GTriangle1>(r.m_Triangles, k));
                if (f < 0 || taken[static_cast<unsigned long>(f)])
                    continue;
                const Facet& facet = m_Fan[static_cast<unsigned long>(f)];
                if (facet.corner[0] != u && facet.corner[1] != u && facet.corner[2] != u)
                    continue;
                taken[static_cast<unsigned long>(f)] = true;
                m_Listed.push_back({k, static_cast<unsigned long>(f)});
            }
            rv.listedEnd = m_Listed.size();
            m_RingVertices.push_back(rv);
        }
    }

    ~FanUndo() { m_Scratch.busy = false; }
    FanUndo(const FanUndo&) = delete;
    FanUndo& operator=(const FanUndo&) = delete;

    // Frees the triangles the filler made (from first on, the filler only
    // adds) and puts the vertex, its fan and every record back as they were,
    // in the same table positions.
    void Restore(GPolyhedron& mesh, unsigned long first, GTriangle1Search* search)
    {
        // The fan's triangles are freed by now: from here on they are known
        // by their addresses alone.
        m_FanAtVertex = false;
        while (mesh.m_Triangles.GetCount() > first) {
            GTriangle1* t = mesh.m_Triangles.GetAt(mesh.m_Triangles.GetCount() - 1);
            if (search)
                search->Remove(t);
            mesh.DeleteTriangle(t);
        }
        mesh.RegisterVertex(m_Vertex);
        if (m_Vertex->m_Index != m_VertexSlot)
            mesh.m_Vertices.SwapElmRenumber(m_VertexSlot, m_Vertex->m_Index);
        std::vector<GTriangle1*>& made = m_Scratch.made;
        made.assign(m_Fan.size(), nullptr);
        for (unsigned long i = m_Fan.size(); i-- > 0;) {
            const Facet& f = m_Fan[i];
            auto* t = new GTriangle1(&mesh, f.corner[0], f.corner[1], f.corner[2]);
            t->m_Flags = f.flags;
            t->m_TextureNumber = f.texture;
            t->m_Link = f.link;
            for (int k = 0; k < 3; ++k)
                t->m_Normal[k] = f.normal[k];
            mesh.RegisterTriangle(t);
            if (t->m_Index != f.slot)
                mesh.m_Triangles.SwapElmRenumber(f.slot, t->m_Index);
            made[i] = t;
        }
        for (unsigned long i = 0; i < m_Fan.size(); ++i) {
            const Facet& f = m_Fan[i];
            for (int k = 0; k < 3; ++k) {
                made[i]->m_Neighbour[k] = f.inner[k] >= 0 ? made[static_cast<unsigned long>(f.inner[k])] : f.outer[k];
                if (f.outer[k] && f.outerEdge[k] >= 0)
                    f.outer[k]->m_Neighbour[f.outerEdge[k]] = made[i];
            }
            if (search)
                search->Insert(made[i]);
        }
        auto mapped = [&](GTriangle1* t) {
            const long i = FanIndex(t);
            return i < 0 ? t : made[static_cast<unsigned long>(i)];
        };
        GPCritere* r = GPCritere::Of(m_Vertex);
        if (!r) {
            r = new GPCritere;
            m_Vertex->m_WorkPtr = r;
        }
        *r = m_Criteria;
        for (unsigned long i = 0; i < m_Ring.m_Count; ++i)
            r->m_Neighbours.RecordNewElm_I(m_Ring.m_Slots[m_Ring.m_Start + i]);
        for (GTriangle1* t : made)
            r->m_Triangles.RecordNewElm_I(t);
        m_Vertex->m_Triangle = mapped(m_VertexTriangle);
        for (const RingVertex& rv : m_RingVertices) {
            GPCritere& ru = *GPCritere::Of(rv.vertex);
            // In rising positions, each entry goes back where it was.
            for (unsigned long k = rv.listedBegin; k < rv.listedEnd; ++k)
                ru.m_Triangles.RecordPos(made[m_Listed[k].fan], static_cast<unsigned int>(m_Listed[k].at), 0);
            if (rv.vertexAt >= 0)
                ru.m_Neighbours.RecordPos(m_Vertex, static_cast<unsigned int>(rv.vertexAt), 0);
            rv.vertex->m_Attrib = rv.attrib;
            rv.vertex->m_Triangle = mapped(rv.triangle);
        }
    }

private:
    // Position of t in the fan (by its address before removal), or -1.
    long FanIndex(const GTriangle1* t) const
    {
        if (!t)
            return -1;
        // Most triangles asked about lie around the ring, not at the vertex:
        // when every fan triangle has the vertex as a corner, one without it
        // is not in the fan.
        if (m_FanAtVertex && t->m_Vertex[0] != m_Vertex && t->m_Vertex[1] != m_Vertex && t->m_Vertex[2] != m_Vertex)
            return -1;
        const std::vector<const GTriangle1*>& old = m_Scratch.old;
        for (size_t i = 0, n = old.size(); i < n; ++i)
            if (old[i] == t)
                return static_cast<long>(i);
        return -1;
    }

    std::unique_ptr<Scratch> m_Own;
    Scratch& m_Scratch;
    std::vector<Facet>& m_Fan;
    std::vector<RingVertex>& m_RingVertices;
    std::vector<Listed>& m_Listed;
    GVertex1* m_Vertex;
    bool m_FanAtVertex = false;  // every fan triangle has m_Vertex as a corner
    unsigned long m_VertexSlot;
    GTriangle1* m_VertexTriangle;
    // The vertex's neighbour list, in its order: SuppressionPoint takes the
    // ring whole from it and keeps it until the removal is settled.
    const TableSimpleOf<GVertex1>& m_Ring;
    GPCritere m_Criteria;
};

// RefillHole, the hole filled by direct when given (prepared on the same
// hole), by the general filler otherwise.
bool RefillHoleWith(GTriangle1* start, const SmallHoleFill* direct, GPolyhedron& mesh,
                    TableSimpleOf<GVertex1>& ring, GTriangle1Search* search)
{
    const unsigned long first = mesh.m_Triangles.GetCount();
    if (direct)
        direct->Fill(mesh, search);
    else
        mesh.FillOrSmoothHolesFromFacet(start, nullptr, -1.0, -1.0f, search, 1, 0.0f);
    // Closed: every new triangle has its three neighbours, and the ring's
    // other triangles are linked on both edges at their ring corner.
    for (unsigned long i = first; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        if (!t->m_Neighbour[0] || !t->m_Neighbour[1] || !t->m_Neighbour[2])
            return false;
    }
    if (!GPCritere::RingIsClosed(ring))
        return false;
    GPCritere::RebuildRingRecords(mesh, ring);
    return true;
}

}  // namespace

bool GPCritere::RingIsClosed(const TableSimpleOf<GVertex1>& ring)
{
    // (The ring's records still list their triangles outside the fan.)
    for (unsigned long i = 0; i < ring.m_Count; ++i) {
        GVertex1* u = ring.GetAt(i);
        const GPCritere* ru = Of(u);
        for (unsigned long j = 0; j < ru->m_Triangles.m_Count; ++j) {
            const GTriangle1* t = SlotAt<GTriangle1>(ru->m_Triangles, j);
            for (int k = 0; k < 3; ++k)
                if (t->m_Vertex[k] == u && (!t->m_Neighbour[k] || !t->m_Neighbour[(k + 2) % 3]))
                    return false;
        }
    }
    return true;
}

void GPCritere::RebuildRingRecords(GPolyhedron& mesh, TableSimpleOf<GVertex1>& ring)
{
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
        ring.Empty();
        return 0;
    }
    GTriangle1* start = FindStartTriangle(v);
    if (!start) {
        ring.Empty();
        return 0;
    }
    FanUndo undo(v, ring, mesh);
    // The usual hole (a simple ring of a few vertices, none of them on a
    // border: a vertex next to a fixed one never gets here) is filled
    // directly, as the general filler would fill it.
    SmallHoleFill direct;
    bool small = false;
    if (r.m_Triangles.m_Count <= SmallHoleFill::MaxCorners) {
        GTriangle1* fan[SmallHoleFill::MaxCorners];
        for (unsigned long i = 0; i < r.m_Triangles.m_Count; ++i)
            fan[i] = SlotAt<GTriangle1>(r.m_Triangles, i);
        small = direct.Prepare(v, fan, static_cast<unsigned>(r.m_Triangles.m_Count), start);
    }
    removed.RecordNewElm_I(v);
    if (saved) {
        UpdateCriteria(*v, StaleAll);
        saved->push_back({v, r.m_MeanCurvature, r.m_Planarity, r.m_Curvature});
    }
    if (search)
        for (unsigned long i = 0; i < r.m_Triangles.m_Count; ++i)
            search->Remove(SlotAt<GTriangle1>(r.m_Triangles, i));
    mesh.DeleteVertex(v);  // frees the record r
    const unsigned long first = mesh.m_Triangles.GetCount();
    for (unsigned long i = 0; i < ring.m_Count; ++i)
        ring.GetAt(i)->SetAttribBit2(1);
    // A hole the filler could not close: the removal is refused and the
    // mesh is as it was.
    if (!RefillHoleWith(start, small ? &direct : nullptr, mesh, ring, search)) {
        undo.Restore(mesh, first, search);
        removed.m_Count--;
        if (saved)
            saved->pop_back();
        ring.Empty();
        return 0;
    }
    return 1;
}

bool GPCritere::RefillHole(GTriangle1* start, GPolyhedron& mesh, TableSimpleOf<GVertex1>& ring,
                           GTriangle1Search* search)
{
    return RefillHoleWith(start, nullptr, mesh, ring, search);
}

namespace {

// Enters the window's removals into the mesh's tables in their order and
// starts the window afresh.
void Commit(RemovalWindow& window)
{
    for (std::size_t i = 0; i < window.Count(); ++i)
        window.Commit(i);
    window.Open();
}

// SuppressionPoint with the tables left to the window: 1 removed (ring as
// SuppressionPoint leaves it), 0 refused, -1 a hole only the general
// filler takes (nothing changed). A removal that raised is committed with
// what came before it, and its exception raised again.
long SuppressDeferred(GVertex1* v, TableSimpleOf<GVertex1>& removed, TableSimpleOf<GVertex1>& ring,
                      RemovalWindow& window, std::vector<GPCritere::RemovedCriteria>* saved)
{
    GPCritere& r = *GPCritere::Of(v);
    // The criteria are brought up to date for the saved entry before the
    // record goes with the vertex; a refusal puts them back as they were,
    // as SuppressionPoint's undo does.
    GPCritere before;
    TableSimple neighbours, triangles;
    auto swapLists = [&] {
        TableSimple::Swap(neighbours, r.m_Neighbours);
        TableSimple::Swap(triangles, r.m_Triangles);
    };
    if (saved) {
        swapLists();
        before = r;
        swapLists();
        GPCritere::UpdateCriteria(*v, GPCritere::StaleAll);
    }
    const GPCritere::RemovedCriteria criteria{v, r.m_MeanCurvature, r.m_Planarity, r.m_Curvature};
    const std::size_t at = window.RemoveHere(v);
    if (window.Detached(at)) {
        removed.RecordNewElm_I(v);
        if (saved)
            saved->push_back(criteria);
    } else if (saved) {
        swapLists();
        r = before;
        swapLists();
    }
    if (std::exception_ptr failure = window.FailureAt(at)) {
        Commit(window);
        std::rethrow_exception(failure);
    }
    switch (window.OutcomeAt(at)) {
    case RemovalWindow::Removed:
        for (unsigned k = 0; k < window.RingCount(at); ++k)
            ring.RecordNewElm_I(window.RingAt(at, k));
        return 1;
    case RemovalWindow::Ordinary:
        return -1;
    case RemovalWindow::Refused:
        break;
    }
    return 0;
}

// The body of ProcessPoint. A vertex removed without being recorded is
// freed here when a recursive visit removed it; the caller's own vertex is
// the caller's to free.
long ProcessPointAt(GVertex1* v, TableSimpleOf<GVertex1>& removed, GPolyhedron& mesh, GTriangle1Search* search,
                    long depth, int& removedCount, int& movedCount, long type, double distance, long moveFlag,
                    double moveTarget, std::vector<GPCritere::RemovedCriteria>* saved, bool top,
                    RemovalWindow* deferred)
{
    const long decision = GPCritere::ClassifyPoint(v, type, distance);
    if (decision == 1) {
        TableSimpleOf<GVertex1> ring;
        long done = deferred ? SuppressDeferred(v, removed, ring, *deferred, saved) : -1;
        if (done < 0) {
            // The general filler registers what it makes: the tables
            // catch up first.
            if (deferred)
                Commit(*deferred);
            done = GPCritere::SuppressionPoint(v, removed, type, ring, mesh, search, saved);
        }
        if (done) {
            ++removedCount;
            long result = 1;
            if (depth != 0)
                for (unsigned long i = 0; i < ring.m_Count; ++i) {
                    GVertex1* u = ring.GetAt(i);
                    const GPCritere* ru = GPCritere::Of(u);
                    if (ru && ru->m_Triangles.m_Count > 0)
                        result += ProcessPointAt(u, removed, mesh, search, depth - 1, removedCount, movedCount, type,
                                                 distance, moveFlag, moveTarget, saved, false, deferred);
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
        if (deferred)
            Commit(*deferred);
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
                             std::vector<RemovedCriteria>* saved, RemovalWindow* deferred)
{
    if (!deferred)
        return ProcessPointAt(v, removed, mesh, search, depth, removedCount, movedCount, type, distance, moveFlag,
                              moveTarget, saved, true, nullptr);
    long result = 0;
    try {
        result = ProcessPointAt(v, removed, mesh, search, depth, removedCount, movedCount, type, distance, moveFlag,
                                moveTarget, saved, true, deferred);
    } catch (...) {
        Commit(*deferred);
        throw;
    }
    Commit(*deferred);
    return result;
}
