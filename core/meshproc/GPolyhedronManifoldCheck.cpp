// Detection and repair of vertices whose triangles form several fans.
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VectorAngle.h"
#include "core/mesh/TriangleCorner.h"

namespace {

// Marks every corner at x of the fan through corner k of t.
void MarkFan(GTriangle1* t, long k)
{
    // Records t before the walk, so its own corner is marked whether or not the walk returns it.
    // Setting a mark twice does no harm.
    GVertex1* x = t->m_Vertex[k];
    TableSimpleOf<GTriangle1> fan;
    fan.RecordNewElm_I(t);
    t->TriangleAroundVertex(x, fan, true, 0);
    for (unsigned long i = 0; i < fan.m_Count; ++i) {
        GTriangle1* f = fan.GetAt(i);
        const long c = CornerOf(f, x);
        if (c < 0)
            throw E_PointNotInFacet(x, f);
        // m_Link must already point at three bytes, one per corner. The mark belongs to the corner
        // and not to the triangle, since one triangle lies in the fans of three different
        // vertices.
        static_cast<uint8_t*>(f->m_Link)[c] = 1;
    }
}

// One fan of triangles around a vertex. It is closed when no triangle in it has a free edge at
// that vertex; angleSum adds up the corner angles there, in radians.
struct Fan {
    std::vector<GTriangle1*> triangles;
    bool closed = true;
    float angleSum = 0.0f;
};

}  // namespace

// Scans all corners for vertices with a second fan and, unless checkOnly is set, repairs them and
// scans again until a scan comes out empty. A non-null vertex limits the scan to that vertex.
// Returns 1 if the last scan still found one, so after a completed repair the result is 0. count
// goes up per vertex repaired per round and stays 0 with checkOnly.
long GPolyhedron::ManifoldCheck(GVertex1* vertex, bool checkOnly, long* count)
{
    if (count)
        *count = 0;
    if (m_Triangles.GetCount() == 0)
        return 0;
    const bool hadSearch = !checkOnly && m_Search;
    if (hadSearch)
        OptimStruct(0, 0, nullptr);

    // Bit 0 of each triangle is borrowed as the mark of triangles already in
    // a fan; every triangle gets its own value back.
    std::unordered_map<GTriangle1*, unsigned> bit0;
    // The bits start at 0 because the grouping below takes a set bit to mean that the triangle
    // already has a fan.
    for (unsigned long i = 0; i < m_Triangles.GetCount(); ++i) {
        GTriangle1* t = m_Triangles.GetAt(i);
        bit0.emplace(t, t->GetLowBit(0));
        t->SetLowBit(0, 0);
    }
    std::vector<uint8_t> marks;
    // Vertices whose m_WorkInt was changed. The scan needs m_WorkInt to be 0 on entry: 0 means not
    // met, 1 means one fan seen, 2 means already in the bad list.
    std::vector<GVertex1*> touched;
    auto clearLinks = [&]() {
        for (unsigned long i = 0; i < m_Triangles.GetCount(); ++i)
            m_Triangles.GetAt(i)->m_Link = nullptr;
    };
    auto clearCounters = [&]() {
        for (GVertex1* x : touched)
            x->m_WorkInt = 0;
        touched.clear();
    };
    bool found = false;
    try {
        // Each repair removes the extra fans of one vertex, so the rounds
        // are bounded by the triangles; a safety margin stops a repair that
        // would keep failing.
        const unsigned long rounds = m_Triangles.GetCount() + 2;
        for (unsigned long round = 0; round < rounds; ++round) {
            const unsigned long n = m_Triangles.GetCount();
            // Resizing can move the buffer, so the links are set again in each round, after this
            // call.
            marks.assign(3 * n, 0);
            for (unsigned long i = 0; i < n; ++i)
                m_Triangles.GetAt(i)->m_Link = &marks[3 * i];
            std::vector<GVertex1*> bad;
            found = false;
            for (unsigned long i = 0; i < n && !(checkOnly && found); ++i) {
                GTriangle1* t = m_Triangles.GetAt(i);
                for (long k = 0; k < 3; ++k) {
                    GVertex1* x = t->m_Vertex[k];
                    // MarkFan has marked the whole first fan of x, so an unmarked corner at x
                    // belongs to another fan. With two triangles that share only x, the first sets
                    // m_WorkInt to 1 and marks its corner; the second finds its corner unmarked
                    // and reports x.
                    if ((vertex && x != vertex) || static_cast<uint8_t*>(t->m_Link)[k])
                        continue;
                    // Moving on to 2 keeps x from being listed again when it has a third or fourth
                    // fan.
                    if (x->m_WorkInt == 1) {
                        x->m_WorkInt = 2;
                        found = true;
                        bad.push_back(x);
                        if (checkOnly)
                            break;
                    } else if (x->m_WorkInt == 0) {
                        x->m_WorkInt = 1;
                        touched.push_back(x);
                        MarkFan(t, k);
                    }
                }
            }
            // Links and counters are reset before the mesh is changed, so the repair calls never
            // see pointers into marks and the next round starts from 0.
            clearLinks();
            clearCounters();
            if (checkOnly || !found)
                break;

            for (auto it = bad.rbegin(); it != bad.rend(); ++it) {
                GVertex1* x = *it;
                if (count)
                    ++*count;
                std::vector<GTriangle1*> around;
                // Goes through the whole table, because a walk around x stays inside one fan and
                // would miss the others.
                for (unsigned long i = 0; i < m_Triangles.GetCount(); ++i) {
                    GTriangle1* t = m_Triangles.GetAt(i);
                    if (CornerOf(t, x) >= 0)
                        around.push_back(t);
                }
                std::vector<Fan> fans;
                for (GTriangle1* t : around) {
                    if (t->GetLowBit(0))
                        continue;
                    TableSimpleOf<GTriangle1> walk;
                    t->TriangleAroundVertex(x, walk, true, 0);
                    // t goes in first and is skipped in the walk's result, so it appears once and
                    // front() is a triangle that touches x.
                    Fan fan;
                    fan.triangles.push_back(t);
                    for (unsigned long j = 0; j < walk.m_Count; ++j)
                        if (walk.GetAt(j) != t)
                            fan.triangles.push_back(walk.GetAt(j));
                    for (GTriangle1* f : fan.triangles) {
                        f->SetLowBit(0, 1);
                        const long c = CornerOf(f, x);
                        GVector3 e1, e2;
                        f->GetEdgeVectorsAt(x, e1, e2);
                        fan.angleSum += static_cast<float>(std::acos(VectorCosAngle(e1, e2)));
                        // The two edges meeting at corner c have indices c and (c + 2) % 3; for c
                        // = 0 these are 0 and 2.
                        if (!f->m_Neighbour[c] || !f->m_Neighbour[(c + 2) % 3])
                            fan.closed = false;
                    }
                    fans.push_back(std::move(fan));
                }
                // A closed fan beats an open one whatever the angles; between equals the larger
                // angle sum wins, and a tie keeps the earlier fan. A closed fan of 1.2 is kept
                // over an open one of 5.0.
                size_t kept = 0;
                for (size_t f = 1; f < fans.size(); ++f) {
                    const bool better = (fans[f].closed && !fans[kept].closed) ||
                                        (fans[f].closed == fans[kept].closed &&
                                         fans[f].angleSum > fans[kept].angleSum);
                    if (better)
                        kept = f;
                }
                // The next bad vertex may share these triangles, and a bit left set would make its
                // grouping skip them.
                for (GTriangle1* t : around)
                    t->SetLowBit(0, 0);
                for (size_t f = 0; f < fans.size(); ++f) {
                    if (f == kept)
                        continue;
                    bool detached = false;
                    // A result of 0 counts as success. Open fans, and closed ones where the call
                    // fails, are deleted triangle by triangle.
                    if (fans[f].closed)
                        detached = RemoveVertex(*x, nullptr, *fans[f].triangles.front(), 4, 0) == 0;
                    if (!detached)
                        for (GTriangle1* t : fans[f].triangles)
                            DeleteTriangle(t);
                }
                // The collapse clears x's triangle link: x lives on in the
                // kept fan.
                x->m_Triangle = fans[kept].triangles.front();
            }
        }
    } catch (...) {
        // marks is destroyed as the exception leaves, so no triangle may keep a link into it.
        clearLinks();
        clearCounters();
        throw;
    }
    for (unsigned long i = 0; i < m_Triangles.GetCount(); ++i) {
        GTriangle1* t = m_Triangles.GetAt(i);
        auto it = bit0.find(t);
        // Triangles that were not in the table at the start have no saved value and are left as
        // they are.
        if (it != bit0.end())
            t->SetLowBit(0, it->second);
    }
    if (hadSearch)
        OptimStruct(1, 0, nullptr);
    return found ? 1 : 0;
}
