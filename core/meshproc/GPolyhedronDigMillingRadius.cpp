// Milling-radius compensation: where a ball of the milling radius rolled
// over the surface cannot follow it (its offset folds over), the fold lines
// are found inside the surface and every vertex closer than the radius to
// them, in space or sideways under their higher parts, is pushed out to the
// radius.
#include <cmath>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableOfBit.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"

namespace {

GPointDouble Centroid(const GTriangle1* t)
{
    const GVertex1 &a = *t->m_Vertex[0], &b = *t->m_Vertex[1], &c = *t->m_Vertex[2];
    return GPointDouble((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, (a.z + b.z + c.z) / 3.0);
}

GVector3 UnitNormal(GTriangle1* t)
{
    return t->GetNormal(1);
}

// The work of one call, freed on every exit.
struct MillingWork {
    std::unique_ptr<GPolyhedron> copy;
    std::unique_ptr<GPolyhedron> offset;
    std::unique_ptr<TableSimpleOf<GPolyhedron>> pieces;
    std::unique_ptr<TableSimpleOf<GMultiLine>> chains;
    ~MillingWork()
    {
        if (pieces)
            for (unsigned long i = 0; i < pieces->m_Count; ++i)
                delete pieces->GetAt(i);
        if (chains)
            GMultiLine::DestroyTable(chains.get(), 0);
    }
};

// Walks from the centroid of a folded triangle of the offset, along the
// piece, towards the surface inside the copy: the point reached when the
// last test found it inside the copy is a fold point.
void FindFoldPoint(GPolyhedron& copy, GPolyhedron& piece, GTriangle1* triangle, double R, GCloud& cloud)
{
    GPointDouble N = Centroid(triangle);
    GPointDouble L;
    GTriangle1* T = nullptr;
    if (N.ProjectOnPoly(copy, nullptr, L, T, nullptr, 0, nullptr) != 0 || !T)
        return;
    bool outside = true;
    for (int h = 1; h <= 9; h += 2) {
        double d = GPointDouble::DistSquare(L, N);
        const double step = -R / h;
        for (int k = 0; k < 11; ++k) {
            const GVector3 n = UnitNormal(T);
            outside = (N - L) * n > 0.0;
            GPointDouble X = N + n * step;
            GPointDouble onPiece;
            GTriangle1* pt = nullptr;
            if (X.ProjectOnPoly(piece, nullptr, onPiece, pt, nullptr, 0, nullptr) != 0)
                break;
            X = onPiece;
            GPointDouble L2;
            GTriangle1* T2 = nullptr;
            if (X.ProjectOnPoly(copy, nullptr, L2, T2, nullptr, 0, nullptr) != 0 || !T2)
                break;
            const double q = GPointDouble::DistSquare(L2, X);
            const double a = (X - L2) * UnitNormal(T2);
            const bool take = outside ? (a <= 0.0 || q < d) : (a <= 0.0 && d < q);
            if (!take)
                break;
            N = X;
            d = q;
            L = L2;
            T = T2;
        }
    }
    if (!outside)
        cloud.AddPointInMemory(N);
}

// V pushed away from p to distance R when it lies closer (within the
// accuracy); true when it moved.
bool PushOut(GVertex1& V, const GPointDouble& p, double R2, double R, double acc2)
{
    GVector3 away = V - p;
    if (!(acc2 + away.SquareNorm() < R2))
        return false;
    if (away.SquareNorm() > 0.0)
        away.SetNormed();
    const GPointDouble to = p + away * R;
    V.x = to.x;
    V.y = to.y;
    V.z = to.z;
    return true;
}

}  // namespace

long GPolyhedron::DigMillingRadius(float radius, GVector3 direction, float heightRatio, short keepBorder,
                                   Thermometer* progress)
{
    // Written so that NaN fails every test.
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return 1;
    if (!(heightRatio >= 0.0f) || !std::isfinite(heightRatio))
        return 1;
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z) ||
        !(direction.SquareNorm() > 0.0))
        return 1;
    if (keepBorder != 0 && keepBorder != 1)
        return 1;
    direction.SetNormed();
    const GVector3& D = direction;
    ThermProgress steps(progress, VtnString(""), 100);

    Matrix3x3 frame;
    frame.InitLandmarkZ(D);
    auto height = [&](const GPointDouble& p) { return static_cast<float>((frame * p).z); };
    float lowest = 0.0f, highest = 0.0f;
    for (unsigned long i = 0; i < m_Vertices.GetCount(); ++i) {
        const float h = height(*m_Vertices.GetAt(i));
        if (i == 0 || h < lowest)
            lowest = h;
        if (i == 0 || h > highest)
            highest = h;
    }
    const float zCut = lowest + (highest - lowest) * heightRatio;

    MillingWork work;
    OptimStruct(0, 0, nullptr);
    work.copy.reset(new GPolyhedron(*this));
    work.copy->OptimStruct(0, 0, nullptr);
    steps.Progress(5, 4);
    GPolyhedron& copy = *work.copy;
    copy.ReduceDeviation(0.01f, 0x13, nullptr, nullptr, nullptr, nullptr, nullptr);
    copy.UpdateTriUsing(1);
    UpdateTriUsing(1);

    // The border is read after the clean-up above, which renumbers the
    // vertices it deletes.
    const unsigned long nv = m_Vertices.GetCount();
    TableOfBit border(nv), moved(nv);
    if (keepBorder) {
        for (unsigned long i = 0; i < m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = m_Triangles.GetAt(i);
            for (long k = 0; k < 3; ++k)
                if (!t->m_Neighbour[k]) {
                    border.SetBit(t->m_Vertex[k]->m_Index, true);
                    border.SetBit(t->m_Vertex[(k + 1) % 3]->m_Index, true);
                }
        }
    }

    const double R = radius;
    work.offset.reset(copy.OffsetPoly(0, R, 0));
    if (!work.offset)
        return 0;
    GPolyhedron& offset = *work.offset;
    offset.OptimStruct(1, 1, nullptr);
    copy.OptimStruct(1, 1, nullptr);

    TableSimpleOf<GTriangle1> excluded;
    const unsigned long nt = offset.m_Triangles.GetCount();
    for (unsigned long i = 0; i < nt; ++i) {
        steps.Progress(5.0 + 10.0 * static_cast<double>(i) / static_cast<double>(nt), 4);
        GTriangle1* o = offset.m_Triangles.GetAt(i);
        GTriangle1* c = copy.m_Triangles.GetAt(i);
        if (UnitNormal(o) * UnitNormal(c) >= 0.0 || zCut > height(Centroid(o)))
            excluded.RecordNewElm_I(o);
    }
    steps.Progress(15, 4);
    work.pieces.reset(offset.RemoveTriangles(excluded, 0, nullptr, nullptr, nullptr));

    GCloud cloud(0);
    unsigned long total = 0, done = 0;
    for (unsigned long p = 0; p < work.pieces->m_Count; ++p)
        total += work.pieces->GetAt(p)->m_Triangles.GetCount();
    for (unsigned long p = 0; p < work.pieces->m_Count; ++p) {
        GPolyhedron& piece = *work.pieces->GetAt(p);
        piece.OptimStruct(1, 1, nullptr);
        for (unsigned long i = 0; i < piece.m_Triangles.GetCount(); ++i, ++done) {
            FindFoldPoint(copy, piece, piece.m_Triangles.GetAt(i), R, cloud);
            steps.Progress(15.0 + 15.0 * static_cast<double>(done) / static_cast<double>(total), 4);
        }
    }
    const float acc = Util1::AbsoluteAccuracyGet();
    work.chains.reset(cloud.Chain(0, acc, true, 0, radius));
    cloud.Empty();
    steps.Progress(30, 4);

    const double R2 = R * R;
    const double acc2 = static_cast<double>(acc) * acc;
    const unsigned long nc = work.chains ? work.chains->m_Count : 0;
    for (unsigned long c = 0; c < nc; ++c) {
        GMultiLine& C = *work.chains->GetAt(c);
        if (C.GetNumber() > 2)
            C.Smoothing(-1.0f, 10, 3, -1.0f, nullptr);
        else if (C.GetNumber() < 2)
            continue;
        for (unsigned long k = 0; k < nv; ++k) {
            const double at = 30.0 + 95.0 * (static_cast<double>(c) * nv + k) / (static_cast<double>(nc) * nv);
            steps.Progress(at < 100.0 ? at : 100.0, 4);
            if (keepBorder && border.GetBit(k))
                continue;
            GVertex1& V = *m_Vertices.GetAt(k);
            for (int i = 0; i < 11; ++i) {
                GPointDouble p;
                double dist = 0.0;
                if (C.GetClosestProjPoint(V, nullptr, 0.0, &dist, &p) < 0 || !PushOut(V, p, R2, R, acc2))
                    break;
                moved.SetBit(k, true);
            }
            TableSimpleOf<GMultiLine> runs;
            GMultiLine* run = nullptr;
            for (unsigned long i = 0; i < C.GetNumber(); ++i) {
                const GPointDouble Q = *C.GetVertex(i);
                if ((V - Q) * D < 0.0) {
                    if (!run) {
                        run = new GMultiLine;
                        runs.RecordNewElm_I(run);
                    }
                    run->InsertLast(Q, -1.0f);
                } else {
                    run = nullptr;
                }
            }
            if (runs.m_Count > 0) {
                GPointDouble out;
                double dist = 0.0;
                long segment = -1;
                if (GMultiLine::GetClosestProjPoint(runs, V, &D, 0.0, &dist, &out, &segment)) {
                    const GPointDouble p = out + D * (D * (V - out));
                    if (PushOut(V, p, R2, R, acc2))
                        moved.SetBit(k, true);
                }
                GMultiLine::DestroyTable(&runs, 0);
            }
        }
    }

    std::vector<GTriangle1*> touched;
    for (unsigned long i = 0; i < m_Triangles.GetCount(); ++i) {
        GTriangle1* t = m_Triangles.GetAt(i);
        for (GVertex1* v : t->m_Vertex)
            if (moved.GetBit(v->m_Index)) {
                touched.push_back(t);
                break;
            }
    }
    if (!touched.empty())
        Reorganise(TableIteratorOf<GTriangle1>(touched.data()),
                   TableIteratorOf<GTriangle1>(touched.data() + touched.size() - 1), 10, 3, 0.0001, nullptr,
                   nullptr);
    OptimStruct(1, 1, nullptr);
    steps.Progress(100, 4);
    return 0;
}
