// The integrity check of a mesh: the invariants that every reader and editor
// must leave behind, checked triangle by triangle until the first violation.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/spatial/VertexOctree.h"
#include "core/runtime/VtnTaskBatch.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Message1.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

inline unsigned long long Addr(const void* p)
{
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p));
}

inline long Pos(const GTriangle1* t)
{
    return static_cast<long>(t->m_Index);
}

inline bool IsFinitePoint(const GVertex1* v)
{
    return std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
}

// The violation found, formatted into a bounded buffer: with large
// coordinates a message reaches about 400 characters.
struct Violation {
    char text[GPolyhedron::BadIntegrityTextSize];
    bool found = false;

    template <class... Args>
    void Set(const char* format, Args... args)
    {
        std::snprintf(text, sizeof(text), format, args...);
        found = true;
    }
};

// The three corners' coordinates and addresses, the tail of the two corner
// messages.
#define VTN_CORNERS(t)                                                                                       \
    (t)->m_Vertex[0]->x, (t)->m_Vertex[0]->y, (t)->m_Vertex[0]->z, Addr((t)->m_Vertex[0]), (t)->m_Vertex[1]->x, \
        (t)->m_Vertex[1]->y, (t)->m_Vertex[1]->z, Addr((t)->m_Vertex[1]), (t)->m_Vertex[2]->x,               \
        (t)->m_Vertex[2]->y, (t)->m_Vertex[2]->z, Addr((t)->m_Vertex[2])

// Every invariant of one triangle; the duplicate search runs when an octree
// is given.
bool CheckTriangle(GTriangle1* t, VertexOctree* octree, Violation& out, bool wantText)
{
    GVertex1* const* v = t->m_Vertex;
    if (Cmp::EqualR(*v[0], *v[1]) || Cmp::EqualR(*v[0], *v[2]) || Cmp::EqualR(*v[1], *v[2])) {
        if (wantText)
            out.Set("Error : triangle number %ld %llX has two identical vertices !\r\n  %f,%f,%f vertex %llX\r\n"
                    "  %f,%f,%f vertex %llX\r\n  %f,%f,%f vertex %llX",
                    Pos(t), Addr(t), VTN_CORNERS(t));
        return false;
    }
    for (long j = 0; j < 3; ++j) {
        GVertex1* vj = v[j];
        GVertex1* vk = v[(j + 1) % 3];
        GTriangle1* n = t->m_Neighbour[j];
        // An infinite coordinate is refused like a NaN: either would also
        // make the duplicate search below meaningless.
        if (!IsFinitePoint(vj)) {
            if (wantText)
                out.Set("Error : triangle number %ld %llX has infinite coordinate!\r\n  %f,%f,%f vertex %llX\r\n"
                        "  %f,%f,%f vertex %llX\r\n  %f,%f,%f vertex %llX",
                        Pos(t), Addr(t), VTN_CORNERS(t));
            return false;
        }
        if (n != nullptr) {
            const long e = n->GetEdge(vj, vk);
            if (e == -1) {
                if (wantText)
                    out.Set("Topological error : The triangle number %ld %llX edge %ld do not have 2 common "
                            "vertices:\r\n %f,%f,%f\r\n and %f,%f,%f\r\n with its neighbor number %ld %llX",
                            Pos(t), Addr(t), j, vj->x, vj->y, vj->z, vk->x, vk->y, vk->z, Pos(n), Addr(n));
                return false;
            }
            const char* format = nullptr;
            if (n->m_Neighbour[e] != t)
                format = "Topological error : The triangle number %ld %llX edge %ld\r\n %f,%f,%f\r\n - "
                         "%f,%f,%f\r\n has a non reciprocal link with triangle number %ld %llX edge %ld";
            else if (n->GetEdgeFlag(static_cast<short>(e)) != t->GetEdgeFlag(static_cast<short>(j)))
                format = "Contour attribut error : The triangle number %ld %llX edge %ld\r\n %f,%f,%f\r\n - "
                         "%f,%f,%f\r\n has a non reciprocal CONTOUR ATTRIBUTE with triangle number %ld %llX "
                         "edge %ld";
            else if (n->m_Vertex[(e + 1) % 3] != vj)
                format = "Topological error : The triangle number %ld %llX edge %ld\r\n %f,%f,%f\r\n - "
                         "%f,%f,%f\r\n do not turn the same way as its neighbor : triangle number %ld %llX "
                         "edge %ld";
            if (format != nullptr) {
                if (wantText)
                    out.Set(format, Pos(t), Addr(t), j, vj->x, vj->y, vj->z, vk->x, vk->y, vk->z, Pos(n), Addr(n),
                            e);
                return false;
            }
        }
        if (octree != nullptr) {
            int isNew = 0;
            GVertex1* stored = octree->FindOrInsert(vj, 0.0, vj, &isNew);
            // The octree's copy remembers the mesh vertex it was made for.
            if (stored->m_WorkPtr == nullptr) {
                stored->m_WorkPtr = vj;
            } else if (stored->m_WorkPtr != vj) {
                if (wantText)
                    out.Set("Error: the vertex at coordinate (%f,%f,%f) is duplicated twice :\r\n At address %llX "
                            "and\r\n at address %llX",
                            vj->x, vj->y, vj->z, Addr(vj), Addr(stored->m_WorkPtr));
                return false;
            }
        }
    }
    GTriangle1* const* nb = t->m_Neighbour;
    if (nb[0] == t || nb[1] == t || nb[2] == t) {
        if (wantText)
            out.Set("Topological error : triangle number %ld %llX is neighbor of itself !\r\n  %f,%f,%f\r\n"
                    "  %f,%f,%f\r\n  %f,%f,%f",
                    Pos(t), Addr(t), v[0]->x, v[0]->y, v[0]->z, v[1]->x, v[1]->y, v[1]->z, v[2]->x, v[2]->y,
                    v[2]->z);
        return false;
    }
    if ((nb[0] != nullptr && (nb[0] == nb[1] || nb[0] == nb[2])) || (nb[1] != nullptr && nb[1] == nb[2])) {
        if (wantText)
            out.Set("Topological error : triangle number %ld %llX has two identical neighbors !\r\n"
                    "  %f,%f,%f neighbor %llX\r\n  %f,%f,%f neighbor %llX\r\n  %f,%f,%f neighbor %llX",
                    Pos(t), Addr(t), v[0]->x, v[0]->y, v[0]->z, Addr(nb[0]), v[1]->x, v[1]->y, v[1]->z,
                    Addr(nb[1]), v[2]->x, v[2]->y, v[2]->z, Addr(nb[2]));
        return false;
    }
    return true;
}

#undef VTN_CORNERS

// Meshes from this many triangles up are checked on the worker pool when
// the check needs no octree and reports no progress.
constexpr unsigned long ParallelTriangles = 65536;

// The triangles at positions [begin, end): lowers firstBad to the position of
// the first one that breaks an invariant. Stops at the first violation, or
// where another stretch already found one earlier in the table.
class CheckStretchTask : public VtnThreadFunc {
public:
    CheckStretchTask(const TableIndexOf<GTriangle1>& triangles, unsigned long begin, unsigned long end,
                     std::atomic<unsigned long>& firstBad)
        : VtnThreadFunc(0.0f, nullptr), m_Triangles(triangles), m_Begin(begin), m_End(end), m_FirstBad(firstBad)
    {
    }

    void Run() override
    {
        Violation unused;
        TableIteratorOf<GTriangle1> it(&m_Triangles, m_Begin);
        for (unsigned long i = m_Begin; i < m_End; ++i, ++it) {
            if ((i & 1023) == 0 && m_FirstBad.load(std::memory_order_relaxed) < i)
                return;
            if (!CheckTriangle(*it, nullptr, unused, false)) {
                unsigned long seen = m_FirstBad.load(std::memory_order_relaxed);
                while (i < seen && !m_FirstBad.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
                }
                return;
            }
        }
    }

private:
    const TableIndexOf<GTriangle1>& m_Triangles;
    unsigned long m_Begin, m_End;
    std::atomic<unsigned long>& m_FirstBad;
};

// The position of the first triangle that breaks an invariant, or count;
// the triangles are checked in stretches on the worker pool.
unsigned long FirstBadInParallel(const TableIndexOf<GTriangle1>& triangles, unsigned long count, unsigned workers)
{
    std::atomic<unsigned long> firstBad(count);
    // More stretches than workers, so that a slow worker holds up little.
    const unsigned long stretches = 4ul * workers;
    std::vector<std::unique_ptr<CheckStretchTask>> tasks;
    for (unsigned long k = 0; k < stretches; ++k)
        tasks.push_back(std::make_unique<CheckStretchTask>(triangles, count * k / stretches,
                                                           count * (k + 1) / stretches, firstBad));
    VtnRunTaskBatch(tasks);
    return firstBad.load();
}

}  // namespace

long GPolyhedron::BadIntegrity(Message1* sink, char* text, Thermometer* progress, long checkDuplicates) const
{
    const bool wantText = text != nullptr || sink != nullptr;
    Violation violation;
    const unsigned long count = m_Triangles.GetCount();
    const unsigned workers = VtnThreadFunc::SubmitGain() ? VtnThreadFunc::GetNbParallel() : 1;
    if (checkDuplicates == 0 && progress == nullptr && workers > 1 && count >= ParallelTriangles) {
        // Each triangle's checks stand alone: the first violation in table
        // order is the one the serial walk would stop at.
        const unsigned long bad = FirstBadInParallel(m_Triangles, count, workers);
        if (bad < count)
            CheckTriangle(m_Triangles.GetAt(bad), nullptr, violation, wantText);
        violation.found = bad < count;
    } else {
        VertexOctree octree(1);
        try {
            ThermProgress steps(progress, VtnString("Checking integrity..."), static_cast<unsigned int>(count));
            TableIteratorOf<GTriangle1> it = m_Triangles.First();
            for (unsigned long i = 0; i < count; ++i, ++it) {
                steps.Progress(static_cast<double>(i), 1);
                if (!CheckTriangle(*it, checkDuplicates != 0 ? &octree : nullptr, violation, wantText)) {
                    violation.found = true;
                    break;
                }
            }
        } catch (...) {
            octree.Clear();
            throw;
        }
        octree.Clear();
    }
    if (!violation.found)
        return 0;
    if (wantText) {
        if (text != nullptr)
            std::memcpy(text, violation.text, std::strlen(violation.text) + 1);
        if (sink != nullptr)
            sink->Display(violation.text);
    }
    return 1;
}
