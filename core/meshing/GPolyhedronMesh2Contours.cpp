// GPolyhedron::Mesh2Contours: a loft between two polylines. Each triangle
// has one edge on one polyline and its apex on the other; the strip advances
// so that the two progressions, in arc length scaled to a common total, stay
// as close as possible. The start offset on a closed second contour and the
// run direction of open polylines are chosen by the score of the turns: a
// turn between the two polylines counts the dot product of the two segment
// directions met there, so a strip whose rungs follow matching directions
// scores highest.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"

namespace {

struct Segment {
    float dir[3];
    float length;
};

float DotF(const Segment& a, const Segment& b)
{
    return a.dir[0] * b.dir[0] + a.dir[1] * b.dir[1] + a.dir[2] * b.dir[2];
}

// The segment records of a polyline; E_InconsistentValue for a segment of
// zero length, which has no direction.
std::vector<Segment> Segments(const GMultiLine& line, float& total)
{
    std::vector<Segment> out;
    total = 0.0f;
    for (unsigned long i = 0; i + 1 < line.GetNumber(); ++i) {
        const GVector3 d = *line.GetElm(i + 1) - *line.GetElm(i);
        const double len = d.Norm();
        const float lenF = static_cast<float>(len);
        if (!(lenF > 0.0f) || !std::isfinite(lenF))
            throw E_InconsistentValue();
        out.push_back({{static_cast<float>(d.x / len), static_cast<float>(d.y / len), static_cast<float>(d.z / len)},
                       lenF});
        total += lenF;
    }
    return out;
}

void ReverseRecords(std::vector<Segment>& s)
{
    std::reverse(s.begin(), s.end());
    for (Segment& r : s)
        for (float& c : r.dir)
            c = -c;
}

// The normal that sees a closed contour turn counter-clockwise, and its centre.
void ContourNormal(GMultiLine& line, GVector3& normal, GPointDouble& centre)
{
    line.GetNormal(normal, centre);
    double sum = 0.0;
    for (unsigned long i = 0; i + 1 < line.GetNumber(); ++i) {
        const GPointDouble& p = *line.GetElm(i);
        const GPointDouble& q = *line.GetElm(i + 1);
        sum += normal * (GVector3(p.x, p.y, p.z) ^ GVector3(q.x, q.y, q.z));
    }
    if (sum < 0.0)
        normal = normal * -1.0;
}

struct Walker {
    const std::vector<Segment>& A;
    const std::vector<Segment>& B;
    float r;
    bool bothClosed;

    // One walk from offset j; each move reported to onMove(isA, k, l) with k
    // and l before the move. With abandon, false as soon as the walk cannot
    // beat best; the score in U.
    template <class F>
    bool Run(long j, bool abandon, float best, float& U, F&& onMove) const
    {
        const long nA = static_cast<long>(A.size()), nB = static_cast<long>(B.size());
        float sA = 0.0f, sB = 0.0f;
        long k = 0, l = 0;
        U = 0.0f;
        int previous = -1, first = -1;
        for (;;) {
            bool moveA;
            if (k < nA)
                moveA = l >= nB || std::fabs(sA + A[k].length - sB) < std::fabs(sA - (sB + r * B[(j + l) % nB].length));
            else if (l < nB)
                moveA = false;
            else
                break;
            onMove(moveA, k, l);
            if (moveA)
                sA += A[k++].length;
            else
                sB += r * B[(j + l++) % nB].length;
            const int kind = moveA ? 1 : 0;
            if (first < 0)
                first = kind;
            if (previous >= 0 && previous != kind)
                U += DotF(A[k - 1], B[((j + l - 1) % nB + nB) % nB]);
            previous = kind;
            if (abandon && best > U + 2.0f * static_cast<float>(nA - k) + 1.0f)
                return false;
        }
        if (bothClosed && first >= 0 && first != previous)
            U += DotF(A[nA - 1], B[j % nB]);
        return true;
    }
};

GPolyhedron* Loft(const GMultiLine& first, const GMultiLine& second, long reorganise)
{
    // Bad input would leave the search without a best offset and the walks
    // indexing outside the contours.
    if (first.GetNumber() < 2 || second.GetNumber() < 2)
        throw E_InconsistentValue();
    const bool leadIsSecond = first.GetNumber() > second.GetNumber() || (first.IsClosed() && !second.IsClosed());
    GMultiLine A(leadIsSecond ? second : first);
    GMultiLine B(leadIsSecond ? first : second);
    const bool closedA = A.IsClosed() != 0, closedB = B.IsClosed() != 0;
    const bool bothClosed = closedA && closedB;
    if (bothClosed && (A.GetNumber() < 4 || B.GetNumber() < 4))
        throw E_InconsistentValue();  // fewer than three points: no normal

    bool orientation = true;
    if (bothClosed) {
        GVector3 nA, nB;
        GPointDouble cA, cB;
        ContourNormal(A, nA, cA);
        ContourNormal(B, nB, cB);
        if (nA * nB < 0.0) {
            A.Reverse();
            nA = nA * -1.0;
        }
        if ((cA - cB) * nA > 0.0)
            orientation = false;
    }

    float LA = 0.0f, LB = 0.0f;
    std::vector<Segment> segA = Segments(A, LA);
    std::vector<Segment> segB = Segments(B, LB);
    const long nA = static_cast<long>(segA.size()), nB = static_cast<long>(segB.size());
    Walker walker{segA, segB, LA / LB, bothClosed};

    float best = -1e38f;
    long bestOffset = -1, bestPass = -1;
    const long passes = closedA ? 1 : 2;
    const bool reverseA = nA < nB;
    for (long pass = 0; pass < passes; ++pass) {
        if (pass == 1)
            ReverseRecords(reverseA ? segA : segB);
        const long offsets = closedB ? nB : 1;
        for (long j = 0; j < offsets; ++j) {
            float U = 0.0f;
            if (walker.Run(j, true, best, U, [](bool, long, long) {}) && U > best) {
                best = U;
                bestOffset = j;
                bestPass = pass;
            }
        }
    }
    if (bestOffset < 0)
        throw E_InconsistentValue();
    if (!closedA) {
        if (bestPass != 1)
            ReverseRecords(reverseA ? segA : segB);
        else
            (reverseA ? A : B).Reverse();
    }

    auto* mesh = new GPolyhedron();
    try {
        const long mA = closedA ? nA : nA + 1, mB = closedB ? nB : nB + 1;
        std::vector<GVertex1*> va, vb;
        for (long i = 0; i < mA; ++i) {
            va.push_back(new GVertex1(*A.GetElm(i)));
            mesh->RegisterVertex(va.back());
        }
        for (long i = 0; i < mB; ++i) {
            vb.push_back(new GVertex1(*B.GetElm(i)));
            mesh->RegisterVertex(vb.back());
        }
        GTriangle1* previous = nullptr;
        GTriangle1* firstTriangle = nullptr;
        auto link = [](GTriangle1* t1, GTriangle1* t2) {
            long e1 = -1, e2 = -1;
            if (GTriangle1::GetEdgeCommon(t1, e1, t2, e2, false) && e1 >= 0 && e2 >= 0) {
                t1->m_Neighbour[e1] = t2;
                t2->m_Neighbour[e2] = t1;
            }
        };
        float U = 0.0f;
        walker.Run(bestOffset, false, best, U, [&](bool moveA, long k, long l) {
            const long idx = (l + bestOffset) % mB;
            GTriangle1* t;
            if (moveA)
                t = orientation ? new GTriangle1(mesh, va[k], va[(k + 1) % mA], vb[idx])
                                : new GTriangle1(mesh, va[(k + 1) % mA], va[k], vb[idx]);
            else
                t = orientation ? new GTriangle1(mesh, vb[(idx + 1) % mB], vb[idx], va[k % mA])
                                : new GTriangle1(mesh, vb[idx], vb[(idx + 1) % mB], va[k % mA]);
            mesh->RegisterTriangle(t);
            for (GVertex1* c : t->m_Vertex)
                c->m_Triangle = t;
            if (previous)
                link(previous, t);
            else
                firstTriangle = t;
            previous = t;
        });
        if (bothClosed && previous && firstTriangle && previous != firstTriangle)
            link(previous, firstTriangle);
        if (reorganise >= 0 && mesh->m_Triangles.GetCount())
            GPolyhedron::Reorganise(mesh->m_Triangles.First(), mesh->m_Triangles.Last(), 10,
                                    static_cast<unsigned int>(reorganise), 0.0001, nullptr, nullptr);
    } catch (...) {
        delete mesh;
        throw;
    }
    return mesh;
}

}  // namespace

GPolyhedron* GPolyhedron::Mesh2Contours(const GMultiLine& first, const GMultiLine& second, Thermometer*, char* error,
                                        long reorganise)
{
    try {
        return Loft(first, second, reorganise);
    } catch (...) {
        E_Exception::CatchToBuffer(error);
        return nullptr;
    }
}
