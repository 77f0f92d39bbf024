#include "core/meshedit/HolePinches.h"

#include <algorithm>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/TriangleCorner.h"
#include "core/meshedit/HolePointerSet.h"
#include "core/runtime/TableSimple.h"

HolePinches::HolePinches(const GPolyhedron& mesh, const std::vector<unsigned long>& withFreeEdge, unsigned long from)
{
    const unsigned long count = mesh.m_Triangles.GetCount();
    auto forEachStart = [&](auto&& take) {
        auto free = [&](const GTriangle1* t) {
            for (long k = 0; k < 3; ++k)
                if (!t->m_Neighbour[k])
                    take(t->m_Vertex[k], t);
        };
        for (const unsigned long i : withFreeEdge)
            if (i < count)
                free(mesh.m_Triangles.GetAt(i));
        for (unsigned long i = from; i < count; ++i)
            free(mesh.m_Triangles.GetAt(i));
    };
    // Mostly every vertex starts one free edge, and no pinch is found.
    HolePointerSet<GVertex1> starts(withFreeEdge.size() + (count > from ? count - from : 0));
    std::vector<const GVertex1*> twice;
    forEachStart([&](const GVertex1* v, const GTriangle1*) {
        if (!starts.Insert(v))
            twice.push_back(v);
    });
    if (twice.empty())
        return;
    std::sort(twice.begin(), twice.end());
    forEachStart([&](const GVertex1* v, const GTriangle1* t) {
        if (std::binary_search(twice.begin(), twice.end(), v))
            m_Starts.emplace_back(v, t);
    });
    std::sort(m_Starts.begin(), m_Starts.end());
}

bool HolePinches::JoinsAtPinch(const GVertex1* a, const GVertex1* b, const GTriangle1* except) const
{
    auto it = std::lower_bound(m_Starts.begin(), m_Starts.end(), std::make_pair(a, static_cast<const GTriangle1*>(nullptr)));
    // Most corners asked about are no pinch: no table made for them.
    if (it == m_Starts.end() || it->first != a)
        return false;
    TableSimpleOf<GTriangle1> fan(16);
    for (; it != m_Starts.end() && it->first == a; ++it) {
        const GTriangle1* t = it->second;
        if (t != except && CornerOf(t, b) >= 0)
            return true;
        fan.Empty();
        t->TriangleAroundVertex(a, fan, false, 0);
        for (unsigned long i = 0; i < fan.m_Count; ++i)
            if (fan.GetAt(i) != except && CornerOf(fan.GetAt(i), b) >= 0)
                return true;
    }
    return false;
}
