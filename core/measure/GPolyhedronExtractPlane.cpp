// GPolyhedron::ExtractPlane: the flat region of a mesh around a picked
// point, grown over triangle neighbours from the triangle under the point
// and restarted from it with each refitted plane until it stops growing.
//
// Marks live in the mesh while the call runs: a triangle's work link is 1
// once visited, a vertex's work field 1 accepted or 2 rejected. Every record
// marked is listed, and the list resets them when the call leaves, whichever
// way it leaves (an exception included), so the next algorithm finds them 0.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"

namespace {

void* const Visited = reinterpret_cast<void*>(1);

class Marks {
public:
    Marks() = default;
    Marks(const Marks&) = delete;
    Marks& operator=(const Marks&) = delete;
    ~Marks() { Reset(); }

    void Visit(GTriangle1* t)
    {
        assert(t->m_Link == nullptr || t->m_Link == Visited);
        if (t->m_Link == Visited)
            return;
        t->m_Link = Visited;
        m_Triangles.push_back(t);
    }
    static bool IsVisited(const GTriangle1* t) { return t->m_Link == Visited; }

    void Mark(GVertex1* v, int32_t mark)
    {
        assert(v->m_WorkInt == 0 || v->m_WorkInt == 1 || v->m_WorkInt == 2);
        if (v->m_WorkInt == 0)
            m_Vertices.push_back(v);
        v->m_WorkInt = mark;
    }

    void Reset()
    {
        for (GTriangle1* t : m_Triangles)
            t->m_Link = nullptr;
        for (GVertex1* v : m_Vertices)
            v->m_WorkInt = 0;
        m_Triangles.clear();
        m_Vertices.clear();
    }

private:
    std::vector<GTriangle1*> m_Triangles;
    std::vector<GVertex1*> m_Vertices;
};

// One growth from the seed triangle: the accepted triangles and the cloud of
// the accepted vertices.
struct Region {
    std::vector<GTriangle1*> accepted;
    std::vector<GPointDouble> vertices;

    std::unique_ptr<GCloud> Cloud() const
    {
        auto c = std::make_unique<GCloud>(0L);
        for (const GPointDouble& p : vertices)
            c->AddPointInMemory(p);
        return c;
    }
};

bool IsCorner(const GTriangle1* t, const GVertex1* v)
{
    return t->m_Vertex[0] == v || t->m_Vertex[1] == v || t->m_Vertex[2] == v;
}

double Distance(const GPointDouble& p, const GVector3& normal, double offset)
{
    return normal * GVector3(p.x, p.y, p.z) - offset;
}

}  // namespace

long GPolyhedron::ExtractPlane(float tolerance, GPointDouble picked, GPointDouble& point, GVector3& normal,
                               float& maxDeviation, float& rmsDeviation, GCloud* extracted, GMultiLine* outline,
                               TableSimpleOf<GTriangle1>* triangles, Thermometer* progress, char* error)
{
    GMultiLine* line = nullptr;
    try {
        Marks marks;
        if (m_Triangles.GetCount() == 0)
            return 1;
        if (tolerance == 0.0f)
            tolerance = Util1::AbsoluteAccuracyGet();
        if (!(tolerance > 0.0f) || !std::isfinite(tolerance) || !std::isfinite(picked.x) ||
            !std::isfinite(picked.y) || !std::isfinite(picked.z))
            return 1;
        GPointDouble projected;
        GTriangle1* t0 = nullptr;
        if (picked.ProjectOnPoly(*this, nullptr, projected, t0, nullptr, 0, nullptr) != 0 || !t0)
            return 1;

        GMultiLine current;
        double offset = 0.0;
        // The plane of the points with its outline into current.
        auto fit = [&](const std::vector<GPointDouble>& pts) {
            GCloud c(0L);
            for (const GPointDouble& p : pts)
                c.AddPointInMemory(p);
            delete line;
            line = nullptr;
            if (c.BestPlane(point, normal, 1, line, 0) != 0 || !(normal.SquareNorm() > 0.0))
                return false;
            normal.SetNormed();
            if (line)
                current = *line;
            delete line;
            line = nullptr;
            offset = normal * GVector3(point.x, point.y, point.z);
            return true;
        };

        Region region;
        std::deque<GTriangle1*> queue;
        auto start = [&] {
            region.accepted.assign(1, t0);
            region.vertices.clear();
            queue.assign(1, t0);
            for (GVertex1* v : t0->m_Vertex) {
                marks.Mark(v, 1);
                region.vertices.push_back(*v);
            }
        };
        start();

        // Seed plane: T0 and the first neighbour whose far corner lies
        // within the tolerance of the plane of the four points.
        GTriangle1* seedNeighbour = nullptr;
        for (GTriangle1* nb : t0->m_Neighbour) {
            if (!nb)
                continue;
            GVertex1* far = nullptr;
            for (GVertex1* v : nb->m_Vertex)
                if (!IsCorner(t0, v)) {
                    far = v;
                    break;
                }
            if (!far)
                continue;
            region.vertices.push_back(*far);
            bool within = fit(region.vertices);
            for (const GPointDouble& p : region.vertices)
                within = within && std::fabs(Distance(p, normal, offset)) < tolerance;
            if (within) {
                seedNeighbour = nb;
                break;
            }
            region.vertices.resize(3);
        }

        if (!seedNeighbour) {
            // Nothing around bends little enough: the triangle's own plane.
            point = *t0->m_Vertex[0];
            normal = t0->GetNormal(1);
            marks.Reset();
            GCloud own(0L);
            for (GVertex1* v : t0->m_Vertex)
                own.AddPointInMemory(GPointDouble(*v));
            if (outline) {
                if (own.BestPlane(point, normal, 1, line, 0, maxDeviation, rmsDeviation) != 0) {
                    delete line;
                    return 1;
                }
                if (line)
                    *outline = *line;
                delete line;
                line = nullptr;
            }
            if (extracted)
                GCloud::Swap(*extracted, own);
            if (triangles) {
                triangles->Empty();
                triangles->RecordNewElm(t0);
            }
            return 0;
        }

        for (GVertex1* v : seedNeighbour->m_Vertex)
            marks.Mark(v, 1);
        region.accepted.push_back(seedNeighbour);
        queue.push_back(seedNeighbour);
        marks.Visit(t0);
        marks.Visit(seedNeighbour);
        Region saved = region;
        GPointDouble savedPoint = point;
        GVector3 savedNormal = normal;
        GMultiLine savedOutline = current;
        bool restored = false;

        for (int pass = 0; pass <= 9; ++pass) {
            // No progress is shown, but a cancel asked on the thermometer
            // ends the call between passes.
            if (progress && progress->m_Cancel.load())
                throw E_Escape();
            while (!queue.empty()) {
                GTriangle1* t = queue.front();
                queue.pop_front();
                for (GTriangle1* nb : t->m_Neighbour) {
                    if (!nb || Marks::IsVisited(nb))
                        continue;
                    marks.Visit(nb);
                    bool border = false;
                    for (GVertex1* v : nb->m_Vertex) {
                        if (v->m_WorkInt == 0) {
                            if (std::fabs(Distance(*v, normal, offset)) < tolerance) {
                                marks.Mark(v, 1);
                                region.vertices.push_back(*v);
                            } else {
                                marks.Mark(v, 2);
                                border = true;
                                break;
                            }
                        } else if (v->m_WorkInt == 2) {
                            border = true;
                            break;
                        }
                    }
                    if (!border) {
                        region.accepted.push_back(nb);
                        queue.push_back(nb);
                    }
                }
            }
            if (region.vertices.size() <= saved.vertices.size()) {
                restored = true;
                break;
            }
            if (!fit(region.vertices))
                return 1;
            double farthest = 0.0;
            for (GVertex1* v : t0->m_Vertex)
                farthest = std::max(farthest, std::fabs(Distance(*v, normal, offset)));
            if (farthest > tolerance) {
                restored = true;
                break;
            }
            saved = region;
            savedPoint = point;
            savedNormal = normal;
            savedOutline = current;
            if (pass == 9)
                break;
            // Again from the seed triangle alone, with the new plane.
            marks.Reset();
            start();
            marks.Visit(t0);
        }
        if (restored) {
            // The region gathered with the saved plane is the last spread.
            point = savedPoint;
            normal = savedNormal;
            current = savedOutline;
        }
        if (outline)
            *outline = current;
        normal.SetNormed();
        std::unique_ptr<GCloud> cloud = region.Cloud();
        if (cloud->BestPlane(0, point, normal, maxDeviation, rmsDeviation, nullptr, nullptr, extracted, 3) != 0)
            return 1;
        if (triangles) {
            triangles->Empty();
            for (GTriangle1* t : region.accepted)
                triangles->RecordNewElm(t);
        }
        return 0;
    } catch (...) {
        delete line;
        return E_Exception::CatchToBuffer(error);
    }
}
