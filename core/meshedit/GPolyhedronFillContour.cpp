// Filling a border loop in 3D, one triangle at a time at the best corner.
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/HoleEar.h"
#include "core/meshedit/VtnContTriExtList.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"

namespace {

// Positions already met on a loop. Equality within the absolute accuracy is
// not transitive, so points are hashed by cells of that size and a query
// looks at the 27 cells around its own.
class RepeatedPositions {
public:
    RepeatedPositions() : m_Cell(static_cast<double>(Util1::AbsoluteAccuracyGet())) {}

    // true when a point equal to p was added before; p is added otherwise.
    bool Add(const GPointDouble& p)
    {
        const Key k = KeyOf(p);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    auto it = m_Cells.find(Hash(Key{k.x + dx, k.y + dy, k.z + dz}));
                    if (it == m_Cells.end())
                        continue;
                    for (const GPointDouble* q : it->second)
                        if (Cmp::EqualA(*q, p, 0.0f))
                            return true;
                }
        m_Cells[Hash(k)].push_back(&p);
        return false;
    }
    void Clear() { m_Cells.clear(); }

private:
    struct Key {
        int64_t x, y, z;
    };
    Key KeyOf(const GPointDouble& p) const
    {
        return Key{static_cast<int64_t>(std::floor(p.x / m_Cell)), static_cast<int64_t>(std::floor(p.y / m_Cell)),
                   static_cast<int64_t>(std::floor(p.z / m_Cell))};
    }
    // Cells that share a hash share a bucket; the equality test sorts them.
    static uint64_t Hash(const Key& k)
    {
        return static_cast<uint64_t>(k.x) * 73856093ull ^ static_cast<uint64_t>(k.y) * 19349663ull ^
               static_cast<uint64_t>(k.z) * 83492791ull;
    }
    double m_Cell;
    std::unordered_map<uint64_t, std::vector<const GPointDouble*>> m_Cells;
};

GVector3 NormalOf(GTriangle1* t)
{
    return t ? t->GetNormal(0) : GVector3();
}

// The score of the corner at p (higher is better); true when the angle
// sum passes the 170-degree test.
bool CornerScore(const VtnContTriExtNode* p, double& score)
{
    const VtnContTriExtNode* q = p->m_Next;
    const VtnContTriExtNode* r = q->m_Next;
    return Util1::AngleSumCriterion(*p->m_Vertex, *r->m_Vertex, *q->m_Vertex, NormalOf(p->m_Triangle),
                                    NormalOf(q->m_Triangle), score) != 0;
}

// Links the two triangles of a loop of two nodes that share their edge.
bool LinkFacing(VtnContTriExtNode* a)
{
    VtnContTriExtNode* b = a->m_Next;
    if (!a->m_Triangle || !b->m_Triangle)
        return false;
    const long edge = a->m_Triangle->GetEdge(a->m_Vertex, b->m_Vertex);
    if (edge < 0)
        return false;
    return a->m_Triangle->LinkNeighbour(edge, b->m_Triangle, true, 1) == 0;
}

// One simple loop filled corner by corner without any shaping.
long FillBestEarFlat(GPolyhedron& self, VtnContTriExtList* loop, double wall, float limitLength,
                     GTriangle1Search* search, char unconditional)
{
    if (loop->GetCount() == 2) {
        // Two triangles touching along an edge without being linked.
        const bool linked = LinkFacing(loop->GetHead());
        loop->Clear();
        return linked ? 1 : 0;
    }
    const bool noCorner = std::isnan(limitLength);
    const double limit2 = static_cast<double>(limitLength) * static_cast<double>(limitLength);
    VtnContTriExtNode* start = loop->GetHead();
    while (loop->GetCount() > 3) {
        VtnContTriExtNode* best = nullptr;
        double bestScore = 0.0;
        if (!noCorner) {
            VtnContTriExtNode* s = start;
            do {
                const VtnContTriExtNode* r = s->m_Next->m_Next;
                double score = 0.0;
                if ((limitLength < 0.0f || GPointDouble::DistSquare(*s->m_Vertex, *r->m_Vertex) < limit2) &&
                    CornerScore(s, score) && score > bestScore && HoleEarIsClear(s, wall)) {
                    best = s;
                    bestScore = score;
                }
                s = s->m_Next;
            } while (s != start);
        }
        if (!best && unconditional == 1) {
            VtnContTriExtNode* s = start;
            do {
                double score = 0.0;
                CornerScore(s, score);
                if (score > bestScore && HoleEarDiagonalIsNew(s)) {
                    best = s;
                    bestScore = score;
                }
                s = s->m_Next;
            } while (s != start);
        }
        if (!best)
            return 0;

        VtnContTriExtNode* p = best;
        VtnContTriExtNode* q = p->m_Next;
        VtnContTriExtNode* r = q->m_Next;
        GTriangle1* t = NewFillTriangle(self, p->m_Vertex, r->m_Vertex, q->m_Vertex, nullptr, q->m_Triangle,
                                        p->m_Triangle, 0, search);
        p->m_Triangle = t;
        loop->Remove(q);
        q = p->m_Next;
        if (q->m_Next->m_Vertex == p->m_Vertex && q->m_Next != p) {
            t->LinkNeighbour(0, q->m_Triangle, true, 1);
            start = q->m_Next;
            loop->Remove(q);
            loop->Remove(p);
        } else if (p->m_Prev->m_Vertex == q->m_Vertex && p->m_Prev != q) {
            t->LinkNeighbour(0, p->m_Prev->m_Triangle, true, 1);
            loop->Remove(p->m_Prev);
            loop->Remove(p);
            start = q;
        } else {
            start = q;
        }
    }

    if (loop->GetCount() == 3) {
        VtnContTriExtNode* p = loop->GetHead();
        VtnContTriExtNode* q = p->m_Next;
        VtnContTriExtNode* r = q->m_Next;
        const bool shortSides =
            unconditional == 1 || limitLength <= 0.0f ||
            (GPointDouble::DistSquare(*p->m_Vertex, *q->m_Vertex) < limit2 &&
             GPointDouble::DistSquare(*q->m_Vertex, *r->m_Vertex) < limit2 &&
             GPointDouble::DistSquare(*r->m_Vertex, *p->m_Vertex) < limit2);
        if (HoleEarDiagonalIsNew(p) && shortSides && q->m_Triangle != r->m_Triangle) {
            NewFillTriangle(self, p->m_Vertex, r->m_Vertex, q->m_Vertex, r->m_Triangle, q->m_Triangle,
                            p->m_Triangle, 0, search);
            loop->Clear();
            return 1;
        }
    } else if (loop->GetCount() == 2 && LinkFacing(loop->GetHead())) {
        // A pinch merge left the two sides of one edge.
        loop->Clear();
        return 1;
    } else if (loop->IsEmpty()) {
        return 1;
    }
    loop->Clear();
    return 0;
}

}  // namespace

long GPolyhedron::FillContourPieces(VtnContTriExtList* loop, double wall, float limitLength,
                                    GTriangle1Search* search, char unconditional, float curvature,
                                    Thermometer* progress)
{
    if (loop->GetCount() == 2) {
        const GTriangle1* t = loop->GetHead()->m_Triangle;
        if (!t || (!t->m_Neighbour[0] && !t->m_Neighbour[1] && !t->m_Neighbour[2])) {
            loop->Clear();
            return 0;
        }
    }
    long result = 1;
    RepeatedPositions seen;
    VtnContTriExtList piece;
    bool restart = true;
    while (restart && !loop->IsEmpty()) {
        restart = false;
        seen.Clear();
        VtnContTriExtNode* head = loop->GetHead();
        VtnContTriExtNode* e = head;
        do {
            if (seen.Add(*e->m_Vertex)) {
                VtnContTriExtNode* f = head;
                while (!Cmp::EqualA(*f->m_Vertex, *e->m_Vertex, 0.0f))
                    f = f->m_Next;
                while (f != e) {
                    VtnContTriExtNode* next = f->m_Next;
                    loop->MoveLastTo(f, piece);
                    f = next;
                }
                result *= FillContourBestEar(&piece, wall, limitLength, search, unconditional, curvature, progress);
                piece.Clear();
                restart = true;
                break;
            }
            e = e->m_Next;
        } while (e != loop->GetHead());
    }
    seen.Clear();
    if (!loop->IsEmpty())
        result *= FillContourBestEar(loop, wall, limitLength, search, unconditional, curvature, progress);
    loop->Clear();
    return result;
}

long GPolyhedron::FillContourBestEar(VtnContTriExtList* loop, double wall, float limitLength,
                                     GTriangle1Search* search, char unconditional, float curvature,
                                     Thermometer* progress)
{
    const unsigned long before = m_Triangles.GetCount();
    const long closed = FillBestEarFlat(*this, loop, wall, limitLength, search, unconditional);
    // Only a loop closed completely has a patch whose every triangle has its
    // three neighbours, which the shaping needs.
    if (closed == 1)
        ShapeNewTriangles(*this, before, curvature, search, progress);
    return closed;
}

