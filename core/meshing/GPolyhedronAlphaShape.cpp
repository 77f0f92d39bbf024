// Alpha shape of a mesh seen along a direction: the triangles too large for
// the sampling are trimmed. A positive alpha is a fixed circumradius limit.
// A negative alpha grows the kept area from the smallest triangles outwards
// and accepts a triangle whose circumradius is at most |alpha| times the
// mean radius around its vertices, so the limit follows the local density.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"

namespace {

// Trims a triangle mesh by circumradius, against one fixed limit or by growing regions from seed
// triangles. It works on a copy whose vertices and triangles reach temporary records through
// m_WorkPtr and m_Link, so the record vectors must not be resized once those pointers are set.
// Each vertex sums the accepted radii weighted by corner angle (s) and the angles (w), and new
// triangles are measured against the quotient. The front's smallest triangle is tried first, and
// refused crossings can wait at vertices until the mean there rises. Finally the copy is handed
// out, assigned to the mesh or dropped.
struct VertexRecord {
    GPointDouble projected;
    float w = 0;
    float s = 0;
    int used = 0;
    // Accepted triangles with a crossing refused at this vertex; they are queued again when Mean()
    // rises here.
    std::vector<GTriangle1*> pending;
    double Mean() const { return w > 0 ? double(s) / double(w) : 0.0; }
};

// Growth state of one triangle. accepted and inTable are separate because a withdrawn seed is
// neither: it has left the copy's table but growth can still reach it.
struct TriangleRecord {
    float r = 0;
    int pending = 0;
    float angle[3] = {0, 0, 0};
    unsigned long id = 0;
    bool accepted = false;
    bool inTable = true;
    bool rejected = false;
};

VertexRecord& VR(const GVertex1* v) { return *static_cast<VertexRecord*>(v->m_WorkPtr); }
TriangleRecord& TR(const GTriangle1* t) { return *static_cast<TriangleRecord*>(t->m_Link); }

// A zero-length edge stays unnormalised, so its dot product is 0 and the angle comes out as pi/2.
// The clamp keeps rounding just beyond 1 from turning acos into NaN.
double Angle(const GVector3& a, const GVector3& b)
{
    GVector3 u = a, v = b;
    if (u.SquareNorm() > 0)
        u.SetNormed();
    if (v.SquareNorm() > 0)
        v.SetNormed();
    return std::acos(std::clamp(u * v, -1.0, 1.0));
}

// Pools the sums of the three corners instead of averaging their means, so a corner with more
// accepted angle counts for more. With s/w of 2/1, 0/0 and 12/3 the result is 14/4 = 3.5. It is 0
// as long as no accepted triangle touches a corner.
double LocalMean(const GTriangle1* t)
{
    double s = 0, w = 0;
    for (const GVertex1* v : t->m_Vertex) {
        s += VR(v).s;
        w += VR(v).w;
    }
    return w > 0 ? s / w : 0.0;
}

}  // namespace

// Returns 0, or the code from CatchToBuffer after a failure, in which case *out and *border are
// null. On success the caller owns what it receives.
short GPolyhedron::AlphaShape(GVector3* direction, float alpha, Thermometer* progress, GPolyhedron** out,
                              TableSimpleOf<GTriangle1>** border, char* error)
{
    if (out)
        *out = nullptr;
    if (border)
        *border = new TableSimpleOf<GTriangle1>;
    if (error)
        error[0] = 0;
    std::unique_ptr<GPolyhedron> copy;
    std::vector<VertexRecord> vrec;
    std::vector<TriangleRecord> trec;
    try {
        if (!m_Triangles.GetCount())
            throw E_FreePoly();
        // Limits from -1 to 0 are replaced by the default factor 3, so -0.5 and 0 both become -3
        // while -1.5 stays as given.
        if (alpha >= -1.0f && alpha <= 0.0f)
            alpha = -3.0f;
        const unsigned long nt = m_Triangles.GetCount();
        ThermProgress steps(progress, VtnString("Finding mesh contour..."), static_cast<unsigned int>(nt));

        int mode = 2;
        Matrix3x3 frame;
        if (direction) {
            GVector3 dir = *direction;
            // The sign of the direction does not matter to the caller: it is turned to agree with
            // the first triangle, and then a triangle facing the other way ends the run. This
            // happens before the copy is made.
            if (dir * m_Triangles.GetAt(0)->GetNormal(0) < 0)
                dir = -dir;
            for (unsigned long i = 0; i < nt; ++i) {
                double dot = 0;
                const GVector3 n = m_Triangles.GetAt(i)->GetNormal(0);
                if (GVector3::ProdScalPerp(dot, dir, n) || dot < 0)
                    throw E_BadDirectionPoly();
            }
            // Along the z axis, dropping z is already the projection; another direction needs a
            // rotated frame. Without a direction mode stays 2 and the circumradius is measured in
            // space.
            if (dir.x == 0 && dir.y == 0) {
                mode = 0;
            } else {
                mode = 1;
                frame.InitLandmarkZ(dir);
            }
        }

        // Triangle i of the copy is taken to match triangle i of this mesh; the border table and
        // the record ids rely on that.
        copy.reset(new GPolyhedron(*this));
        const unsigned long nv = copy->m_Vertices.GetCount();
        vrec.resize(nv);
        for (unsigned long i = 0; i < nv; ++i) {
            GVertex1* v = copy->m_Vertices.GetAt(i);
            GPointDouble p = *v;
            if (mode == 0)
                p.z = 0;
            else if (mode == 1)
                p = GPointDouble(frame.m00 * v->x + frame.m01 * v->y + frame.m02 * v->z,
                                 frame.m10 * v->x + frame.m11 * v->y + frame.m12 * v->z, 0);
            vrec[i].projected = p;
            v->m_WorkPtr = &vrec[i];
        }

        const bool negative = alpha < 0;
        if (negative)
            trec.resize(nt);
        // Counts down so that a deletion does not disturb the indexes still to be visited, which
        // must keep matching the source mesh.
        for (unsigned long i = nt; i-- > 0;) {
            GTriangle1* t = copy->m_Triangles.GetAt(i);
            const GPointDouble& a = VR(t->m_Vertex[0]).projected;
            const GPointDouble& b = VR(t->m_Vertex[1]).projected;
            const GPointDouble& c = VR(t->m_Vertex[2]).projected;
            double r2 = 0;
            GPointDouble centre;
            if (mode == 2) {
                if (!Util1::Circle3Points3D(centre, r2, a, b, c))
                    r2 = 1e38;
            } else {
                Util1::CircumCircle2D(centre, &r2, a, b, c);
            }
            const double r = std::sqrt(r2);
            if (!negative) {
                // A radius equal to alpha is kept. The border table gets the triangle of this
                // mesh, because the copy's own is deleted next.
                if (alpha < r) {
                    if (border)
                        (*border)->RecordNewElm_I(m_Triangles.GetAt(i));
                    copy->DeleteTriangle(t);
                }
                steps.Progress(1, 2);
                continue;
            }
            TriangleRecord& rec = trec[i];
            rec.r = static_cast<float>(r);
            rec.id = i;
            // The angles use the unprojected positions, even when the radius was measured in the
            // projection. The edge pairs meet at corners 1 and 2, and corner 0 takes the
            // remainder, so the three weights add up to pi.
            const GVector3 u = *t->m_Vertex[1] - *t->m_Vertex[0];
            const GVector3 v = *t->m_Vertex[1] - *t->m_Vertex[2];
            const GVector3 w = *t->m_Vertex[0] - *t->m_Vertex[2];
            rec.angle[1] = static_cast<float>(Angle(u, v));
            rec.angle[2] = static_cast<float>(Angle(v, w));
            rec.angle[0] = static_cast<float>(M_PI - rec.angle[1] - rec.angle[2]);
            t->m_Link = &rec;
        }

        if (negative) {
            const double q = -double(alpha);
            std::vector<std::pair<float, GTriangle1*>> seeds;
            seeds.reserve(nt);
            for (unsigned long i = 0; i < nt; ++i) {
                GTriangle1* t = copy->m_Triangles.GetAt(i);
                seeds.emplace_back(TR(t).r, t);
            }
            // Smallest radius first; the stable sort keeps equal radii in index order, which makes
            // the result repeatable.
            std::stable_sort(seeds.begin(), seeds.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            std::vector<GTriangle1*> accepted, rejectedSeeds;
            // The queue: by the radius of the triangle across, then its id;
            // one entry per triangle across.
            std::map<std::pair<float, unsigned long>, std::pair<GTriangle1*, int>> queue;
            auto push = [&](GTriangle1* h, int e) {
                GTriangle1* across = h->m_Neighbour[e];
                if (!across || TR(across).accepted)
                    return;
                // emplace leaves an existing entry alone, so a triangle reachable over several
                // edges keeps the crossing that was queued first.
                queue.emplace(std::make_pair(TR(across).r, TR(across).id), std::make_pair(h, e));
            };
            auto take = [&](GTriangle1* t) {
                TriangleRecord& rec = TR(t);
                if (rec.inTable) {
                    // Leaves the table without being deleted. Until it is registered again near
                    // the end, the local lists are what keeps track of it.
                    copy->UnregisterTriangle(t);
                    rec.inTable = false;
                }
                rec.accepted = true;
                accepted.push_back(t);
            };
            std::size_t cursor = 0;
            for (;;) {
                GTriangle1* E = nullptr;
                // The cursor never goes back: a seed passed over here as too large can still be
                // accepted by growth, but not start a region.
                while (cursor < seeds.size()) {
                    GTriangle1* t = seeds[cursor++].second;
                    if (!TR(t).inTable)
                        continue;
                    const double m = LocalMean(t);
                    // A mean of 0 marks untouched surroundings, where a triangle of any size may
                    // start a region.
                    if (m == 0 || TR(t).r < q * m) {
                        E = t;
                        break;
                    }
                }
                if (!E)
                    break;
                take(E);
                const std::size_t seedSlot = accepted.size() - 1;
                // The seed must add its share before its neighbours are tested. A lone seed of
                // radius 2 gives a neighbour the mean 2, so with alpha -3 the limit is 6: radius 5
                // is accepted and 7 refused.
                for (int j = 0; j < 3; ++j) {
                    VR(E->m_Vertex[j]).s += TR(E).r * TR(E).angle[j];
                    VR(E->m_Vertex[j]).w += TR(E).angle[j];
                }
                for (int e = 0; e < 3; ++e)
                    if (E->m_Neighbour[e])
                        push(E, e);
                unsigned long grown = 0;
                while (!queue.empty()) {
                    auto first = queue.begin();
                    GTriangle1* H = first->second.first;
                    const int i = first->second.second;
                    queue.erase(first);
                    GTriangle1* I = H->m_Neighbour[i];
                    if (!I || TR(I).accepted)
                        continue;
                    const double m = LocalMean(I);
                    // A triangle smaller than the one it is reached from is accepted even above
                    // the local limit.
                    if (TR(I).r <= q * m || TR(I).r < TR(H).r) {
                        // A withdrawn seed reached by growth must leave rejectedSeeds, or it would
                        // be deleted below while also being listed as accepted.
                        if (TR(I).rejected) {
                            TR(I).rejected = false;
                            TR(I).pending = 0;
                            rejectedSeeds.erase(std::find(rejectedSeeds.begin(), rejectedSeeds.end(), I));
                        }
                        take(I);
                        ++grown;
                        steps.Progress(1, 2);
                        for (int j = 0; j < 3; ++j) {
                            VertexRecord& vr = VR(I->m_Vertex[j]);
                            const double before = vr.Mean();
                            vr.s += TR(I).r * TR(I).angle[j];
                            vr.w += TR(I).angle[j];
                            // A higher mean raises the limit, so refused crossings at this vertex
                            // deserve another try. The list is swapped out first because the loop
                            // erases from the pending lists of the same vertices.
                            if (vr.Mean() > before) {
                                std::vector<GTriangle1*> waiting;
                                waiting.swap(vr.pending);
                                for (GTriangle1* T : waiting) {
                                    for (GVertex1* x : T->m_Vertex) {
                                        auto& p = VR(x).pending;
                                        p.erase(std::remove(p.begin(), p.end(), T), p.end());
                                    }
                                    for (int e = 0; e < 3; ++e)
                                        if (T->m_Neighbour[e] && !TR(T->m_Neighbour[e]).accepted)
                                            push(T, e);
                                }
                            }
                            // Queuing before the remaining corners are updated does no harm, since
                            // the local mean is computed when the entry is popped.
                            if (I->m_Neighbour[j] && !TR(I->m_Neighbour[j]).accepted)
                                push(I, j);
                        }
                    } else if (grown > 0) {
                        // The two ends of the crossed edge remember H for a retry. While grown is
                        // 0, H is the seed itself, which may yet be withdrawn, so it is not
                        // recorded.
                        for (GVertex1* x : {H->m_Vertex[i], H->m_Vertex[(i + 1) % 3]}) {
                            auto& p = VR(x).pending;
                            if (std::find(p.begin(), p.end(), H) == p.end())
                                p.push_back(H);
                        }
                    }
                }
                // A seed that gained no neighbour is undone and its share taken back from the
                // corners. A mesh of one triangle therefore ends up empty with a negative alpha.
                if (grown == 0) {
                    accepted.erase(accepted.begin() + static_cast<std::ptrdiff_t>(seedSlot));
                    TR(E).accepted = false;
                    TR(E).rejected = true;
                    TR(E).pending = 1;
                    rejectedSeeds.push_back(E);
                    for (int j = 0; j < 3; ++j) {
                        VR(E->m_Vertex[j]).s -= TR(E).r * TR(E).angle[j];
                        VR(E->m_Vertex[j]).w -= TR(E).angle[j];
                    }
                }
            }
            // The table now holds just the triangles that were never taken. They must go before
            // the accepted ones are registered again, or this loop would delete those too.
            while (copy->m_Triangles.GetCount())
                copy->DeleteTriangle(copy->m_Triangles.GetAt(copy->m_Triangles.GetCount() - 1));
            for (GTriangle1* t : rejectedSeeds) {
                // Withdrawn seeds are outside the table, so their neighbours are unlinked by hand
                // before the delete.
                for (GTriangle1* nb : t->m_Neighbour)
                    if (nb)
                        nb->ReplaceNeighbour(t, nullptr);
                t->SetNeighbourLinks(nullptr, nullptr, nullptr);
                delete t;
            }
            for (GTriangle1* t : accepted)
                copy->RegisterTriangle(t);
        }

        // Vertices left without a triangle go.
        const unsigned long kept = copy->m_Triangles.GetCount();
        for (unsigned long i = 0; i < kept; ++i) {
            GTriangle1* t = copy->m_Triangles.GetAt(i);
            t->m_Link = nullptr;
            for (GVertex1* v : t->m_Vertex) {
                VR(v).used = 1;
                // The vertex may still refer to a deleted triangle, so it is pointed at a kept
                // one.
                v->m_Triangle = t;
            }
        }
        for (unsigned long i = copy->m_Vertices.GetCount(); i-- > 0;) {
            GVertex1* v = copy->m_Vertices.GetAt(i);
            // Read before m_WorkPtr is cleared, since VR goes through that pointer.
            const bool used = VR(v).used != 0;
            v->m_WorkPtr = nullptr;
            if (!used) {
                copy->m_Vertices.RemoveElm(v, 0);
                delete v;
            }
        }
        // With border alone the copy is discarded and this mesh stays as it was, so the triangles
        // listed in the table remain valid.
        if (out) {
            *out = copy.release();
        } else if (!border) {
            *this = *copy;
        }
        return 0;
    } catch (...) {
        // The records are locals of this call, so the copy drops its pointers to them before it is
        // destroyed.
        if (copy) {
            for (unsigned long i = 0; i < copy->m_Vertices.GetCount(); ++i)
                copy->m_Vertices.GetAt(i)->m_WorkPtr = nullptr;
            for (unsigned long i = 0; i < copy->m_Triangles.GetCount(); ++i)
                copy->m_Triangles.GetAt(i)->m_Link = nullptr;
        }
        copy.reset();
        if (border) {
            delete *border;
            *border = nullptr;
        }
        return static_cast<short>(E_Exception::CatchToBuffer(error));
    }
}
