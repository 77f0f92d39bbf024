// GPolyhedron::GridProjection: a regular grid laid over meshes and projected
// along its normal. Heights come from the sections of the meshes by the
// grid's u-planes, interpolated at the v-lines; the covered region's outline
// is walked along the outer envelope of the meshes seen along the normal.
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"

namespace {

// Marks a node no section has reached: low starts at +Empty and high at -Empty, so the first
// std::min and std::max against a real height replace both without a special case. Real heights
// must stay well inside this magnitude.
constexpr double Empty = 1e100;
// Grids of this many nodes or more are refused before anything is allocated.
constexpr int64_t MaxNodes = int64_t(1) << 29;
constexpr long MaxWalkSteps = 100000;

double Dot(const GVector3& a, const GPointDouble& p) { return a.x * p.x + a.y * p.y + a.z * p.z; }

// Deletes the polylines as well as the table, so a table passed here must be the only owner of its
// elements. Code that moves elements to another table has to set the old table's m_Count to 0
// first.
void DeleteLines(TableSimpleOf<GMultiLine>* t)
{
    if (!t)
        return;
    for (unsigned long i = 0; i < t->m_Count; ++i)
        delete t->GetAt(i);
    delete t;
}

struct LinesDeleter {
    void operator()(TableSimpleOf<GMultiLine>* t) const { DeleteLines(t); }
};
typedef std::unique_ptr<TableSimpleOf<GMultiLine>, LinesDeleter> LinesPtr;

// The node heights and the grid frame.
struct Grid {
    GVector3 u, v, w;
    double du = 0, dv = 0, umin = 0, vstart = 0;
    long nu = 0, nv = 0;
    std::vector<double> low, high;

    // Nodes of one u-column are contiguous. With nv = 4, node (2, 3) has index 2 * 4 + 3 = 11, and
    // SeparateLayers gets it back as 11 / 4 = 2 and 11 % 4 = 3.
    long Index(long i, long j) const { return j + i * nv; }
    bool Inside(long i, long j) const { return i >= 0 && i < nu && j >= 0 && j < nv; }
    bool HasLow(long n) const { return low[n] < Empty; }
    bool HasHigh(long n) const { return high[n] > -Empty; }
    // Exact equality is enough here: a node crossed once stores the same h in both arrays, and the
    // merging in SeparateLayers writes one mean into both.
    bool Single(long n) const { return HasLow(n) && low[n] == high[n]; }
    GPointDouble Point(long i, long j, double h) const
    {
        // umin and vstart are absolute ordinates along u and v, not offsets from the caller's
        // origin, so no origin is added here.
        const double a = umin + i * du, b = vstart + j * dv;
        return GPointDouble(u.x * a + v.x * b + w.x * h, u.y * a + v.y * b + w.y * h, u.z * a + v.z * b + w.z * h);
    }
};

// Heights of one section polyline at the v-lines it crosses.
void SectionHeights(Grid& g, const GMultiLine& line, ThermProgress& progress)
{
    const unsigned long n = line.GetNumber();
    if (!n)
        return;
    // The whole polyline lies in one u-plane, so its first point gives the column. The cast
    // truncates, so a ratio such as 2.9999999999 would land in column 2; the comparison with i + 1
    // moves it to 3 when the two count as equal.
    const double q = (Dot(g.u, *line.GetElm(0)) - g.umin) / g.du;
    long i = static_cast<long>(q);
    if (Cmp::EqualR(static_cast<double>(i + 1), q))
        ++i;
    for (unsigned long k = 0; k + 1 < n; ++k) {
        progress.Progress(1, 2);
        const GPointDouble& p0 = *line.GetElm(k);
        const GPointDouble& p1 = *line.GetElm(k + 1);
        double y0 = Dot(g.v, p0) - g.vstart, h0 = Dot(g.w, p0);
        double y1 = Dot(g.v, p1) - g.vstart, h1 = Dot(g.w, p1);
        if (y1 < y0) {
            std::swap(y0, y1);
            std::swap(h0, h1);
        }
        // Finds the v-lines between the two ends. With dv = 1, y0 = 0.4 and y1 = 2.6, jlo is 1 and
        // jhi is 2; for h0 = 10 and h1 = 21 the heights are 13 and 18. The EqualR tests take back
        // a line that rounding has just pushed outside the segment, as when qlo is 3.0000000001
        // and ceil gives 4.
        const double qlo = y0 / g.dv, qhi = y1 / g.dv;
        double jlo = std::ceil(qlo), jhi = std::floor(qhi);
        if (Cmp::EqualR(jlo - 1.0, qlo))
            jlo -= 1.0;
        if (Cmp::EqualR(jhi + 1.0, qhi))
            jhi += 1.0;
        // Clamped while still double, so the casts to long below stay in range. A segment wholly
        // outside the grid leaves jlo above jhi and the loop does not run.
        jlo = std::max(jlo, 0.0);
        jhi = std::min(jhi, static_cast<double>(g.nv - 1));
        if (i < 0 || i >= g.nu)
            continue;
        // A segment that runs along w has no usable y difference, and interpolating would divide
        // by zero or nearly so.
        const bool flat = Cmp::EqualR(y0, y1) != 0;
        for (long j = static_cast<long>(jlo); j <= static_cast<long>(jhi); ++j) {
            // Equal ordinates: the height of the lower-ordinate point (the
            // swap above keeps the earlier point first on exact equality).
            const double h = flat ? h0 : h0 + (h1 - h0) * (j * g.dv - y0) / (y1 - y0);
            const long node = g.Index(i, j);
            // Sections from all the meshes gather in the same node, so only the lowest and highest
            // crossings survive; any layer between them is lost.
            g.low[node] = std::min(g.low[node], h);
            g.high[node] = std::max(g.high[node], h);
        }
    }
}

// The outline walk: the nearest node, not on the right of d, among the four
// corners of the cell around (x, y) in grid units.
void NearestLeftNode(const Grid& g, double x, double y, const GVector3& d, long& bi, long& bj)
{
    const long i0 = static_cast<long>(std::floor(x / g.du)), j0 = static_cast<long>(std::floor(y / g.dv));
    double best = -1.0;
    long fi = i0, fj = j0;
    double fbest = -1.0;
    for (long i = i0; i <= i0 + 1; ++i)
        for (long j = j0; j <= j0 + 1; ++j) {
            // Offsets are in length units, not in grid steps, so the nearest corner is right for
            // unequal du and dv too.
            const double ex = i * g.du - x, ey = j * g.dv - y;
            const double d2 = ex * ex + ey * ey;
            if (fbest < 0.0 || d2 < fbest) {
                fbest = d2;
                fi = i;
                fj = j;
            }
            // The cross product of d and the offset is negative on the right of d. With unit
            // steps, d = (1, 0) and position (0.2, 0.4), corner (0, 0) is nearest but has ey =
            // -0.4 and is skipped, so (0, 1) is taken. The node may lie outside the grid; Append
            // filters that.
            if (d.x * ey - d.y * ex < 0.0)
                continue;
            if (best < 0.0 || d2 < best) {
                best = d2;
                bi = i;
                bj = j;
            }
        }
    // The cell holds the position, so one corner is always on the left or
    // on the line; rounding may still leave none.
    if (best < 0.0) {
        bi = fi;
        bj = fj;
    }
}

// Grows three polylines in step: each accepted node adds one element to each of them, so equal
// positions in the three describe the same node. Nodes off the grid or without a height are
// dropped from all three together.
struct OutlineWriter {
    const Grid& g;
    GMultiLine& index;
    GMultiLine& lowLine;
    GMultiLine& highLine;
    void Append(long i, long j)
    {
        if (!g.Inside(i, j))
            return;
        const long n = g.Index(i, j);
        if (!g.HasLow(n))
            return;
        index.InsertLast(GPointDouble(double(i), double(j), 0.0), 0.0f);
        lowLine.InsertLast(g.Point(i, j, g.low[n]), 0.0f);
        highLine.InsertLast(g.Point(i, j, g.HasHigh(n) ? g.high[n] : g.low[n]), 0.0f);
    }
};

// 0, or 2 when a segment's walk does not end within the step limit.
long WalkOutline(const Grid& g, const GMultiLine& envelope, OutlineWriter& out)
{
    const unsigned long n = envelope.GetNumber();
    for (unsigned long k = 0; k + 1 < n; ++k) {
        const GPointDouble& p = *envelope.GetElm(k);
        const GPointDouble& q = *envelope.GetElm(k + 1);
        const double px = Dot(g.u, p) - g.umin, py = Dot(g.v, p) - g.vstart;
        const double qx = Dot(g.u, q) - g.umin, qy = Dot(g.v, q) - g.vstart;
        GVector3 d(qx - px, qy - py, 0.0);
        const double len = d.Norm();
        // A repeated envelope point gives no direction, and the division below would fail.
        if (len <= 0.0)
            continue;
        d = d * (1.0 / len);
        long si = 0, sj = 0, ei = 0, ej = 0;
        NearestLeftNode(g, px, py, d, si, sj);
        NearestLeftNode(g, qx, qy, d, ei, ej);
        // The start node is appended for each segment, so a node that ends one segment and starts
        // the next is passed to Append twice.
        out.Append(si, sj);
        auto project = [&](long i, long j) { return ((i * g.du - px) * d.x + (j * g.dv - py) * d.y); };
        double s = project(si, sj);
        long ci = si, cj = sj;
        // Just under half the smaller step, so successive positions do not jump over a cell. The
        // limit counts per segment: a walk that gains only this much each time covers about 49999
        // smaller steps before MaxWalkSteps stops it.
        const double advance = 0.49999 * std::min(g.du, g.dv);
        long steps = 0;
        while (ci != ei || cj != ej) {
            if (++steps > MaxWalkSteps)
                return 2;
            s += advance;
            // Past the segment's end without meeting its end node (the
            // nodes beside a slanted segment need not lead to it): the end
            // node closes the segment.
            if (s > len) {
                out.Append(ei, ej);
                break;
            }
            long ni = ci, nj = cj;
            NearestLeftNode(g, px + d.x * s, py + d.y * s, d, ni, nj);
            if (ni != ci || nj != cj) {
                ci = ni;
                cj = nj;
                // Never back along the segment: a node behind the position
                // would be found again and again.
                s = std::max(s, project(ci, cj));
                out.Append(ci, cj);
            }
        }
    }
    return 0;
}

// Two layers that touch near the edges of a surface: each single-layer node
// next to a two-layer node keeps the layer its value is nearer to.
void SeparateLayers(Grid& g, double tolerance)
{
    const long count = g.nu * g.nv;
    // Merging comes first because it creates single-layer nodes. With tolerance 0.1, heights 5.00
    // and 5.06 both become 5.03, and the node can then be given to one layer below.
    for (long n = 0; n < count; ++n)
        if (g.HasLow(n) && g.HasHigh(n) && g.high[n] - g.low[n] < tolerance)
            g.low[n] = g.high[n] = (g.low[n] + g.high[n]) / 2.0;
    std::deque<long> queue;
    auto pushSingleNeighbours = [&](long node) {
        const long i = node / g.nv, j = node % g.nv;
        for (long a = i - 1; a <= i + 1; ++a)
            for (long b = j - 1; b <= j + 1; ++b)
                if ((a != i || b != j) && g.Inside(a, b) && g.Single(g.Index(a, b)))
                    queue.push_back(g.Index(a, b));
    };
    // Each two-layer node starts a breadth-first spread through the single-layer nodes connected
    // to it. Decided nodes count as neighbours for later ones, so the choice moves outward;
    // single-layer regions that touch no such node keep both values.
    for (long n = 0; n < count; ++n) {
        if (!(g.HasLow(n) && g.HasHigh(n) && g.low[n] != g.high[n]))
            continue;
        pushSingleNeighbours(n);
        while (!queue.empty()) {
            const long m = queue.front();
            queue.pop_front();
            // A node queued twice has already chosen its layer.
            if (!g.Single(m))
                continue;
            const long i = m / g.nv, j = m % g.nv;
            double lowSum = 0, highSum = 0;
            long lowCount = 0, highCount = 0;
            for (long a = i - 1; a <= i + 1; ++a)
                for (long b = j - 1; b <= j + 1; ++b) {
                    if ((a == i && b == j) || !g.Inside(a, b))
                        continue;
                    const long o = g.Index(a, b);
                    if (g.Single(o))
                        continue;
                    if (g.HasLow(o)) {
                        lowSum += g.low[o];
                        ++lowCount;
                    }
                    if (g.HasHigh(o)) {
                        highSum += g.high[o];
                        ++highCount;
                    }
                }
            // The neighbours are queued before m is decided, but they are examined only after it,
            // when m already adds its height to their averages.
            pushSingleNeighbours(m);
            const double value = g.low[m];
            const double toLow = lowCount ? std::fabs(value - lowSum / lowCount) : 0.0;
            const double toHigh = highCount ? std::fabs(value - highSum / highCount) : 0.0;
            // Compares the node with the mean of its neighbours in each layer. For value 5.2 with
            // means 5.0 and 8.0 the distances are 0.2 and 2.8, so the node stays low and loses its
            // high entry. A tie goes to low, and a layer without neighbours cannot be chosen.
            // Either result makes Single false, so a decided node is not decided again.
            if (!lowCount || (highCount && toLow > toHigh))
                g.low[m] = Empty;
            else
                g.high[m] = -Empty;
        }
    }
}

long GridProjectionCore(TableSimpleOf<GPolyhedron>& meshes, GVector3 u, GVector3 v, double du, double dv,
                        long separateLayers, float tolerance, GPointDouble* origin, long& nu, long& nv,
                        GPointDouble& gridOrigin, GCloud*& lowPoints, GCloud*& lowIndices, GCloud*& highPoints,
                        GCloud*& highIndices, GMultiLine*& lowOutline, GMultiLine*& highOutline,
                        GMultiLine*& indexOutline, Thermometer* thermometer)
{
    ThermProgress progress(thermometer, VtnString("Projecting grid on polyhedron..."), 7);
    u.SetNormed();
    v.SetNormed();
    double dot = 0.0;
    if (!GVector3::ProdScalPerp(dot, u, v))
        return 1;
    // Written as negated comparisons so that NaN steps are refused along with zero and negative
    // ones.
    if (!(du > 0.0) || !(dv > 0.0) || !std::isfinite(du) || !std::isfinite(dv))
        throw E_InconsistentValue();
    Grid g;
    g.u = u;
    g.v = v;
    g.w = u ^ v;
    g.du = du;
    g.dv = dv;
    const GPointDouble o = origin ? *origin : GPointDouble(0, 0, 0);
    // The node count bounded from the boxes first: tiny steps would make
    // millions of sections before the grid itself could be refused.
    {
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (unsigned long m = 0; m < meshes.m_Count; ++m) {
            GPointDouble bmin, bmax;
            if (!meshes.GetAt(m) || meshes.GetAt(m)->GetBoundingBox(bmin, bmax, 0))
                continue;
            // The bits of c pick the corner: c = 5 takes bmax.x, bmin.y and bmax.z. All eight are
            // needed because u and v may be oblique to the box.
            for (int c = 0; c < 8; ++c) {
                const GPointDouble p(c & 1 ? bmax.x : bmin.x, c & 2 ? bmax.y : bmin.y, c & 4 ? bmax.z : bmin.z);
                const double a[2] = {Dot(u, p), Dot(v, p)};
                for (int k = 0; k < 2; ++k) {
                    lo[k] = std::min(lo[k], a[k]);
                    hi[k] = std::max(hi[k], a[k]);
                }
            }
        }
        // Skipped when no mesh gave a box. Spans of 100 and 50 with steps of 0.001 give about 5e9
        // nodes, far over MaxNodes, and are refused here.
        if (lo[0] <= hi[0] &&
            !(((hi[0] - lo[0]) / du + 1.0) * ((hi[1] - lo[1]) / dv + 1.0) < static_cast<double>(MaxNodes)))
            throw E_InconsistentValue();
    }

    // Sections by the u-planes.
    LinesPtr sections(new TableSimpleOf<GMultiLine>);
    for (unsigned long m = 0; m < meshes.m_Count; ++m) {
        const GPolyhedron* mesh = meshes.GetAt(m);
        if (!mesh)
            continue;
        LinesPtr cut(mesh->SectionPlane(u, o, -1, du, 0, 0, 0, 0.0f, nullptr, 0.0));
        for (unsigned long k = 0; cut && k < cut->m_Count; ++k)
            sections->RecordNewElm(cut->GetAt(k));
        // The polylines now belong to sections; without the reset, the deleter of cut would free
        // them a second time.
        if (cut)
            cut->m_Count = 0;
    }
    progress.Progress(1, 2);
    double umin = 1e300, umax = -1e300, vmin = 1e300, vmax = -1e300;
    for (unsigned long k = 0; k < sections->m_Count; ++k) {
        const GMultiLine& line = *sections->GetAt(k);
        if (!line.GetNumber())
            continue;
        const double a = Dot(u, *line.GetElm(0));
        umin = std::min(umin, a);
        umax = std::max(umax, a);
        for (unsigned long i = 0; i < line.GetNumber(); ++i) {
            const double b = Dot(v, *line.GetElm(i));
            vmin = std::min(vmin, b);
            vmax = std::max(vmax, b);
        }
    }
    if (umin > umax)
        return 2;  // nothing cut: no outline either

    // The grid, its size checked before any allocation.
    const double ov = Dot(v, o);
    // The v-lines are anchored at the origin's ordinate, and the first one is at or after vmin.
    // With ov = 0, dv = 2 and vmin = 3, a is 1.5, k is 2 and vstart is 4. The u side needs no such
    // step, since umin already lies on a cutting plane.
    const double a = (vmin - ov) / dv;
    double k = std::ceil(a);
    if (Cmp::EqualR(k - 1.0, a))
        k -= 1.0;
    g.vstart = ov + k * dv;
    g.umin = umin;
    const double x = (umax - umin) / du;
    double nuD = std::floor(x + 1.0);
    // Recovers a column lost to rounding: four planes span 3 steps, but x = 2.9999999999 gives
    // floor(3.9999999999) = 3, and the test makes it 4.
    if (Cmp::EqualR(nuD, x))
        nuD += 1.0;
    const double nvD = std::floor((vmax - g.vstart) / dv + 1.0);
    // Checked as doubles before the casts, since a value too large for long has no defined
    // conversion. A surface that lies between two v-lines gives nvD below 1 and also ends here.
    if (!(nuD >= 1.0) || !(nvD >= 1.0) || !(nuD * nvD < static_cast<double>(MaxNodes)))
        throw E_InconsistentValue();
    g.nu = static_cast<long>(nuD);
    g.nv = static_cast<long>(nvD);
    if (static_cast<int64_t>(g.nu) * static_cast<int64_t>(g.nv) >= MaxNodes)
        throw E_InconsistentValue();
    nu = g.nu;
    nv = g.nv;
    gridOrigin = GPointDouble(u.x * umin + v.x * g.vstart, u.y * umin + v.y * g.vstart, u.z * umin + v.z * g.vstart);
    g.low.assign(static_cast<size_t>(g.nu * g.nv), Empty);
    g.high.assign(static_cast<size_t>(g.nu * g.nv), -Empty);

    progress.Progress(1, 2);
    for (unsigned long s = 0; s < sections->m_Count; ++s)
        SectionHeights(g, *sections->GetAt(s), progress);
    sections.reset();

    // The outline along the outer envelope seen along w.
    LinesPtr contours(new TableSimpleOf<GMultiLine>);
    for (unsigned long m = 0; m < meshes.m_Count; ++m) {
        const GPolyhedron* mesh = meshes.GetAt(m);
        if (!mesh)
            continue;
        LinesPtr view(mesh->ContourView(g.w, 0.0f, 0, 0, 1, nullptr, nullptr));
        for (unsigned long i = 0; view && i < view->m_Count; ++i)
            contours->RecordNewElm(view->GetAt(i));
        if (view)
            view->m_Count = 0;
    }
    if (!contours->m_Count)
        return 2;
    GMultiLine* envelopeRaw = nullptr;
    if (GMultiLine::ContourExtern(*contours, &g.w, nullptr, 1, envelopeRaw, nullptr, nullptr) || !envelopeRaw)
        return 2;
    std::unique_ptr<GMultiLine> envelope(envelopeRaw);
    contours.reset();
    const double area = envelope->GetArea(g.w);
    if (area == 0.0)
        return 2;
    // NearestLeftNode searches on the left of each segment, so the envelope's direction decides
    // which side the outline nodes come from. The sign of the area makes that direction the same
    // for every call.
    if (area < 0.0)
        envelope->Reverse();
    indexOutline = new GMultiLine();
    lowOutline = new GMultiLine();
    highOutline = new GMultiLine();
    OutlineWriter writer{g, *indexOutline, *lowOutline, *highOutline};
    // The walk must run before SeparateLayers, which clears the low height of some nodes; Append
    // would then leave those nodes out of the outline.
    if (WalkOutline(g, *envelope, writer)) {
        delete indexOutline;
        indexOutline = nullptr;
        return 2;
    }
    indexOutline->Close();
    progress.Progress(1, 2);

    if (separateLayers)
        SeparateLayers(g, tolerance);

    lowPoints = new GCloud(0);
    lowIndices = new GCloud(0);
    highPoints = new GCloud(0);
    highIndices = new GCloud(0);
    // Each index cloud is filled in step with its point cloud, so equal positions match. A node
    // with a single height that was not assigned to a layer appears in both the low and the high
    // clouds.
    for (long i = 0; i < g.nu; ++i)
        for (long j = 0; j < g.nv; ++j) {
            const long n = g.Index(i, j);
            if (g.HasLow(n)) {
                lowIndices->AddPointInMemory(GPointDouble(double(i), double(j), 0.0));
                lowPoints->AddPointInMemory(g.Point(i, j, g.low[n]));
            }
            if (g.HasHigh(n)) {
                highIndices->AddPointInMemory(GPointDouble(double(i), double(j), 0.0));
                highPoints->AddPointInMemory(g.Point(i, j, g.high[n]));
            }
        }
    return 0;
}

}  // namespace

// Returns 0 on success, 1 when ProdScalPerp rejects the axes, 2 when nothing is cut or no outline
// can be made, 3 after an exception, whose text goes to errorBuffer, and 4 for an empty table. The
// axes are taken by value, so normalising them does not change the caller's vectors.
long GPolyhedron::GridProjection(TableSimpleOf<GPolyhedron>& meshes, GVector3 u, GVector3 v, double du, double dv,
                                 long separateLayers, float tolerance, GPointDouble* origin, long& nu, long& nv,
                                 GPointDouble& gridOrigin, GCloud*& lowPoints, GCloud*& lowIndices,
                                 GCloud*& highPoints, GCloud*& highIndices, GMultiLine*& lowOutline,
                                 GMultiLine*& highOutline, GMultiLine*& indexOutline, Thermometer* thermometer,
                                 char* errorBuffer)
{
    if (tolerance == 0.0f)
        tolerance = Util1::AbsoluteAccuracyGet();
    // Cleared before the first return, so codes 4 and 1 hand back null pointers.
    lowPoints = lowIndices = highPoints = highIndices = nullptr;
    lowOutline = highOutline = indexOutline = nullptr;
    if (!meshes.m_Count)
        return 4;
    try {
        return GridProjectionCore(meshes, u, v, du, dv, separateLayers, tolerance, origin, nu, nv, gridOrigin,
                                  lowPoints, lowIndices, highPoints, highIndices, lowOutline, highOutline,
                                  indexOutline, thermometer);
    } catch (...) {
        E_Exception::CatchToBuffer(errorBuffer);
        return 3;
    }
}
