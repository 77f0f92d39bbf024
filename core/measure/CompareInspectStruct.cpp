/*
 * Compares each point of a measured cloud with its nearest reference triangle and turns the signed
 * distance into a deviation, less a fixed offset. Run cuts the points into ranges and queues one
 * task per range; the tasks share the job and call FindNearest and then MatchPoint for each point.
 * Mode 2 writes the deviation straight into the working cloud, while mode 1 stores a match per
 * point that Run spreads over the result mesh's vertices once the tasks are done. Output clouds
 * decide the processing order: with either one present the points keep their own order, otherwise
 * OrderPoints may sort them by position first. Tasks write only to their own points, slots, clouds
 * and extremes, which Run merges after the wait.
 */
#include "core/measure/CompareInspectStruct.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/cloud/CloudPointRuns.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadQueue.h"
#include "core/spatial/SpaceOrder.h"

namespace {

// Marks a point or vertex that got no deviation. It is also the start value of the extremes, so a
// minimum still above its maximum means that nothing was measured.
constexpr float NoValue = 2e37f;
// Value given in the compensated cloud to a point that found no usable triangle.
constexpr float NoReference = 1e37f;

// Appends p with its value; a null cloud is skipped, so MatchPoint can call it without testing
// which outputs were requested.
void Add(GCloud* cloud, const GPointDouble& p, float value)
{
    if (!cloud)
        return;
    ColorValue word;
    word.SetValue(value);
    long nearIndex = -1;
    cloud->AddPointDensity(GPointDoubleCol(p, word), nearIndex, 0);
}

// A zero compressed normal counts as no normal, which keeps MatchPoint on the flat triangle.
bool HasNormal(const GVertex1& v)
{
    return v.NormalCompressedGet().SquareNorm() > 0.0;
}

}  // namespace

CompareInspectStruct::CompareInspectStruct(GCloud* working, GTriangle1SearchOctree* search, float reach,
                                           float reach2, long ignoreBorder, long mode, float offset,
                                           float maxDistance, GCloud* projections, GCloud* compensated,
                                           Thermometer* progress)
    : m_Working(working), m_Search(search), m_Reach(reach), m_Reach2(reach2), m_IgnoreBorder(ignoreBorder),
      m_Mode(mode), m_Offset(offset), m_MaxDistance(maxDistance), m_Projections(projections),
      m_Compensated(compensated), m_Thermometer(progress), m_Min(NoValue), m_Max(-NoValue)
{
}

CompareInspectStruct::~CompareInspectStruct() = default;

// When the search returns no triangle the pointer is null, and MatchPoint treats the point as
// unmatched. Tasks call this concurrently on the one shared octree.
CompareInspectStruct::Nearest CompareInspectStruct::FindNearest(const GPointDouble& p) const
{
    Nearest n;
    n.triangle = m_Search->FindNearest(p, 0.0f, &n.location, &n.squared, m_Reach);
    return n;
}

// Each path out of here adds one point to each given cloud, matched or not, so both outputs follow
// the order of the calls.
bool CompareInspectStruct::MatchPoint(const GPointDouble& p, GCloud* projections, GCloud* compensated,
                                      Match& match, const Nearest* nearest) const
{
    match = Match();
    const Nearest found = nearest ? *nearest : FindNearest(p);
    long location = found.location;
    double d2 = found.squared;
    GTriangle1* t = found.triangle;
    // The squared flat distance may be up to four times m_Reach2, twice the distance, because the
    // curved projection below can lie nearer than the flat one; that one is then held to m_Reach2
    // itself.
    bool matched = t && !(d2 > 4.0 * static_cast<double>(m_Reach2));
    // A negative location is the triangle's inside, 0 to 2 an edge and 3 or more a corner.
    // Ignoring borders drops edges without a neighbour, and it drops every corner match without
    // asking whether the corner lies on a border.
    if (matched && m_IgnoreBorder &&
        (location >= 3 || (location >= 0 && location <= 2 && !t->m_Neighbour[location])))
        matched = false;
    GPointDouble flat, used;
    GVector3 normal;
    float where = 0.0f;
    if (matched) {
        GVector3 n = t->GetNormal(0);
        if (location < 0) {
            Util1::ProjPtPlane(flat, *t->m_Vertex[0], n, p);
        } else if (location <= 2) {
            // Edge k runs from corner k to corner (k + 1) % 3, so edge 2 joins corners 2 and 0.
            // The projection is tagged 1 on an edge without a neighbour and 0 on a shared one,
            // like the inside; corners get 2.
            Util1::ProjPtLine(flat, p, *t->m_Vertex[location], *t->m_Vertex[(location + 1) % 3], 0);
            where = t->m_Neighbour[location] ? 0.0f : 1.0f;
        } else {
            flat = *t->m_Vertex[location - 3];
            where = 2.0f;
        }
        used = flat;
        normal = n;
        // The curved surface needs a normal at all three corners. When its projection is accepted
        // it replaces the distance, foot point and normal, but flat stays as it was because
        // Weights needs a point on the flat triangle.
        if (HasNormal(*t->m_Vertex[0]) && HasNormal(*t->m_Vertex[1]) && HasNormal(*t->m_Vertex[2])) {
            GPointDouble c;
            GVector3 nc;
            if (t->ProjPtTriSurf(p, 0.9f, c, &nc) < 2) {
                d2 = (p - c).SquareNorm();
                if (d2 > static_cast<double>(m_Reach2))
                    matched = false;
                used = c;
                normal = nc;
            }
        }
    }
    if (!matched) {
        Add(projections, p, 3.0f);
        Add(compensated, p, NoReference);
        return false;
    }
    const GVector3 v = p - used;
    const double d = std::sqrt(d2);
    double deviation;
    GPointDouble moved;
    // At practically zero distance v gives no usable direction and dividing by d would blow up, so
    // the point is shifted along the surface normal instead.
    if (d <= Util1::AbsoluteAccuracyGet()) {
        deviation = -m_Offset;
        const double len = normal.Norm();
        // Works out the shift by the offset against the normal; a zero normal leaves the point in
        // place.
        moved = len > 0.0 ? p + normal * (-m_Offset / len) : p;
    } else if (normal * v > 0.0) {
        // On the normal's side, with d = 0.5 and offset 0.2, the deviation is 0.3 and the point
        // moves by 0.4 of v towards the surface, ending 0.3 away from it.
        deviation = d - m_Offset;
        moved = p + v * (-m_Offset / d);
    } else {
        // On the other side the same numbers give -0.7: the point moves 0.2 further from the
        // surface, so its distance again agrees with the deviation.
        deviation = -d - m_Offset;
        moved = p + v * (m_Offset / d);
    }
    Add(compensated, moved, static_cast<float>(deviation));
    match.deviation = static_cast<float>(deviation);
    match.reached = true;
    // The deviation and reached flag are set before this test, so a point over the limit still
    // reports them. Its triangle stays null, which keeps it out of the result, and its projection
    // is tagged 3 like an unmatched one.
    if (std::fabs(deviation) > m_MaxDistance) {
        Add(projections, used, 3.0f);
        return false;
    }
    Add(projections, used, where);
    match.triangle = t;
    match.flat = flat;
    return true;
}

void CompareInspectStruct::Weights(const GTriangle1& t, const GPointDouble& y, double b[3])
{
    const GPointDouble &w0 = *t.m_Vertex[0], &w1 = *t.m_Vertex[1], &w2 = *t.m_Vertex[2];
    const GVector3 a = w2 - w0, c = w2 - w1, p = y - w2;
    // The three determinants are the triangle's doubled areas seen along z, y and x. Taking the
    // largest avoids dividing by nearly zero when the triangle stands upright on one of the
    // coordinate planes.
    const double xy = a.x * c.y - a.y * c.x, xz = a.x * c.z - a.z * c.x, yz = a.y * c.z - a.z * c.y;
    double det = xy;
    int plane = 0;
    if (std::fabs(xz) > std::fabs(det))
        det = xz, plane = 1;
    if (std::fabs(yz) > std::fabs(det))
        det = yz, plane = 2;
    // Written as a negated comparison so that a NaN determinant also takes this branch.
    if (!(std::fabs(det) >= Util1::NullThresholdFloatGet())) {
        // No area: the nearest corner takes the weight.
        int best = 0;
        for (int k = 1; k < 3; ++k)
            if ((y - *t.m_Vertex[k]).SquareNorm() < (y - *t.m_Vertex[best]).SquareNorm())
                best = k;
        b[0] = b[1] = b[2] = 0.0;
        b[best] = 1.0;
        return;
    }
    // P = -b0 A - b1 B in the chosen coordinate plane.
    auto pick = [plane](const GVector3& v, int k) {
        const int axes[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        const int i = axes[plane][k];
        return i == 0 ? v.x : i == 1 ? v.y : v.z;
    };
    const double a0 = pick(a, 0), a1 = pick(a, 1), c0 = pick(c, 0), c1 = pick(c, 1);
    const double p0 = pick(p, 0), p1 = pick(p, 1);
    // Cramer's rule. For corners (0,0,0), (1,0,0), (0,1,0) and y = (0.25, 0.25, 0), det is 1 and
    // the weights come out as 0.5, 0.25 and 0.25. The last is taken from the others so that they
    // sum to one.
    b[0] = -(p0 * c1 - p1 * c0) / det;
    b[1] = -(a0 * p1 - a1 * p0) / det;
    b[2] = 1.0 - b[0] - b[1];
}

// The range is half open: m_First is handled, m_Last is not.
CompareInspectStruct::ComparePoint::ComparePoint(CompareInspectStruct* job, const long range[2], float fraction,
                                                 Thermometer* progress)
    : VtnThreadFunc(fraction, progress), m_Job(job), m_First(range[0]), m_Last(range[1]), m_Projections(nullptr),
      m_Compensated(nullptr), m_Min(NoValue), m_Max(-NoValue)
{
}

// A task owns whatever clouds it holds on destruction, so borrowed ones must be taken away from it
// first.
CompareInspectStruct::ComparePoint::~ComparePoint()
{
    delete m_Projections;
    delete m_Compensated;
}

void CompareInspectStruct::ComparePoint::Run()
{
    // A filled m_Order means that the range counts positions in that order rather than point
    // indices.
    if (!m_Job->m_Order.empty()) {
        RunInSpaceOrder();
        return;
    }
    const long count = m_Last - m_First;
    // Both passes report one step per point, hence twice the count.
    ThermProgress steps(m_SubThermometer, VtnString(""), static_cast<unsigned>(2 * count + 1));
    CompareInspectStruct& job = *m_Job;
    // The nearest triangles first, the points taken in space order so that
    // consecutive queries read cells and triangles still in the cache; then
    // every point in its own order (the output clouds follow it).
    std::vector<GPointDouble> at(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i)
        at[static_cast<std::size_t>(i)] = job.m_Working->GetPoint(static_cast<unsigned long>(m_First + i));
    std::vector<Nearest> nearest(static_cast<std::size_t>(count));
    // The order holds indices within this slice, so k addresses at and nearest directly, while i -
    // m_First converts a cloud index to the same slot.
    const std::vector<uint32_t> order = SpaceOrder::ZOrder(at.data(), at.size());
    for (const uint32_t k : order) {
        steps.Progress(1, 2);
        nearest[k] = job.FindNearest(at[k]);
    }
    for (long i = m_First; i < m_Last; ++i) {
        steps.Progress(1, 2);
        const std::size_t k = static_cast<std::size_t>(i - m_First);
        Match match;
        const bool used = job.MatchPoint(at[k], m_Projections, m_Compensated, match, &nearest[k]);
        if (job.m_Mode == 2) {
            const float value = used ? match.deviation : NoValue;
            // The cast requires that mode 2 is run on a working cloud whose points carry a colour
            // word.
            static_cast<GPointSimpleCol*>(job.m_Working->GetPointPtr(static_cast<unsigned long>(i)))
                ->color.SetValue(value);
            // Unused points are left out of the extremes; their marker of 2e37 would otherwise
            // become the maximum.
            if (used) {
                m_Min = std::min(m_Min, value);
                m_Max = std::max(m_Max, value);
            }
        } else {
            job.m_Matches[static_cast<std::size_t>(i)] = match;
        }
    }
}

// Counterpart of the second pass in Run for jobs without output clouds. Position j selects the
// point, but the result goes to its original index i, so the processing order leaves no trace.
void CompareInspectStruct::ComparePoint::RunInSpaceOrder()
{
    const long count = m_Last - m_First;
    ThermProgress steps(m_SubThermometer, VtnString(""), static_cast<unsigned>(count + 1));
    CompareInspectStruct& job = *m_Job;
    for (long j = m_First; j < m_Last; ++j) {
        steps.Progress(1, 2);
        const std::size_t k = static_cast<std::size_t>(j);
        const unsigned long i = job.m_Order[k];
        const GPointDouble& p = job.m_Ordered[k];
        const Nearest nearest = job.FindNearest(p);
        Match match;
        const bool used = job.MatchPoint(p, nullptr, nullptr, match, &nearest);
        if (job.m_Mode == 2) {
            const float value = used ? match.deviation : NoValue;
            static_cast<GPointSimpleCol*>(job.m_Working->GetPointPtr(i))->color.SetValue(value);
            if (used) {
                m_Min = std::min(m_Min, value);
                m_Max = std::max(m_Max, value);
            }
        } else {
            job.m_Matches[i] = match;
        }
    }
}

void CompareInspectStruct::OrderPoints()
{
    const std::size_t n = m_Working->GetNumber();
    m_Order.clear();
    m_Ordered.clear();
    // Leaving m_Order empty sends the tasks back to their own slice order. That happens when there
    // is nothing to sort or when an index would not fit in 32 bits.
    if (n < 2 || n > std::numeric_limits<uint32_t>::max())
        return;
    std::vector<GPointDouble> at(n);
    auto read = [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            at[i] = m_Working->GetPoint(static_cast<unsigned long>(i));
    };
    // A cloud read from its file reads one point at a time; the tasks then
    // read the ordered copy only.
    if (CloudPointRuns::InMemory(*m_Working))
        VtnParallelSlices(n, read);
    else
        read(0, n);
    // Cells of about a thirtieth of the cloud's extent: each holds a few
    // hundred points of a dense scan and the reference triangles near them,
    // which stay in a worker's cache while its points are matched; a finer
    // order costs more to make than it saves.
    m_Order = SpaceOrder::CellOrder(at.data(), n, 5);
    m_Ordered.resize(n);
    VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
        for (std::size_t j = b; j < e; ++j)
            m_Ordered[j] = at[m_Order[j]];
    });
}

void CompareInspectStruct::Run(GPolyhedron* result)
{
    const long n = static_cast<long>(m_Working->GetNumber());
    // Sized before any task starts, so tasks can fill separate slots without a lock and the vector
    // never moves under them.
    if (m_Mode == 1)
        m_Matches.assign(static_cast<std::size_t>(n), Match());
    const long workers = std::max(1L, static_cast<long>(VtnThreadFunc::GetNbParallel()));
    // A few ranges a worker, taken in turn by whichever is free: one range
    // each would leave the others waiting for the slowest when the machine
    // is shared. The ranges keep point order, and so do the output clouds.
    const long ranges = workers > 1 ? std::max(1L, std::min(4 * workers, n / 4096)) : 1;
    // Without output clouds the order in which the points are matched does
    // not show in the result: the whole cloud is taken in space order and
    // each range is a run of neighbours, whose queries share cells and
    // triangles (the output clouds follow the points' own order instead).
    m_Order.clear();
    m_Ordered.clear();
    if (!m_Projections && !m_Compensated)
        OrderPoints();
    VtnThreadQueue queue;
    std::vector<std::unique_ptr<ComparePoint>> tasks;
    // The first task writes directly into the caller's clouds. Its pointers must be cleared before
    // the tasks are destroyed, or its destructor would delete those clouds.
    auto detachFirst = [&] {
        if (!tasks.empty()) {
            tasks[0]->m_Projections = nullptr;
            tasks[0]->m_Compensated = nullptr;
        }
    };
    try {
        long end = 0;
        for (long b = ranges; b >= 1; --b) {
            // Dividing what is left by the ranges still to cut spreads the remainder: 10 points in
            // 3 ranges become 0-3, 3-6 and 6-10, ends excluded.
            const long range[2] = {end, end + (n - end) / b};
            end = range[1];
            auto task = std::make_unique<ComparePoint>(this, range, 1.0f / static_cast<float>(ranges),
                                                       m_Thermometer);
            if (tasks.empty()) {
                task->m_Projections = m_Projections;
                task->m_Compensated = m_Compensated;
            } else {
                if (m_Projections)
                    task->m_Projections = new GCloud(m_Projections->GetType());
                if (m_Compensated)
                    task->m_Compensated = new GCloud(m_Compensated->GetType());
            }
            tasks.push_back(std::move(task));
        }
        for (auto& task : tasks)
            queue.Submit(task.get());
        queue.Wait(-1, 1);
    } catch (...) {
        // Submitted tasks may still be using this job and their clouds, so they have to finish
        // before unwinding destroys them. A second exception here is swallowed so that the first
        // one is rethrown.
        try {
            queue.Wait(-1, 0);
        } catch (...) {
        }
        detachFirst();
        throw;
    }
    detachFirst();
    m_Min = tasks[0]->m_Min;
    m_Max = tasks[0]->m_Max;
    // Task 0's points are already in the caller's clouds; appending the others in range order
    // restores the point order. In mode 1 the tasks leave their extremes untouched, so the merged
    // ones stay at the start values.
    for (std::size_t k = 1; k < tasks.size(); ++k) {
        m_Min = std::min(m_Min, tasks[k]->m_Min);
        m_Max = std::max(m_Max, tasks[k]->m_Max);
        if (m_Compensated && tasks[k]->m_Compensated)
            *m_Compensated += *tasks[k]->m_Compensated;
        if (m_Projections && tasks[k]->m_Projections)
            *m_Projections += *tasks[k]->m_Projections;
    }
    tasks.clear();
    m_Order.clear();
    m_Order.shrink_to_fit();
    m_Ordered.clear();
    m_Ordered.shrink_to_fit();
    // In mode 1 without a result mesh, m_Matches is left filled.
    if (m_Mode != 1 || !result)
        return;
    // The matches in point order: each reached vertex gets the weighted
    // sum of its deviations and the sum of its weights.
    std::vector<double> weight(result->m_Vertices.GetCount(), 0.0);
    std::vector<double> sum(result->m_Vertices.GetCount(), 0.0);
    for (const Match& m : m_Matches) {
        if (!m.triangle)
            continue;
        double b[3];
        Weights(*m.triangle, m.flat, b);
        for (int j = 0; j < 3; ++j) {
            if (!(b[j] > 0.0))
                continue;
            // The index comes from the reference triangle's vertex and is used on the result mesh,
            // so both must number their vertices alike; indices past the end are skipped.
            const unsigned long v = m.triangle->m_Vertex[j]->m_Index;
            if (v >= weight.size())
                continue;
            weight[v] += b[j];
            sum[v] += b[j] * m.deviation;
        }
    }
    m_Matches.clear();
    m_Matches.shrink_to_fit();
    result->SetType(1);
    float lo = NoValue, hi = -NoValue;
    for (unsigned long i = 0; i < result->m_Vertices.GetCount(); ++i) {
        GVertex1* v = result->m_Vertices.GetAt(i);
        if (weight[i] > 0.0) {
            // Weighted mean: deviations 0.2 at weight 0.5 and 0.5 at weight 0.25 give 0.225 / 0.75
            // = 0.3.
            const float value = static_cast<float>(sum[i] / weight[i]);
            v->color.SetValue(value);
            lo = std::min(lo, value);
            hi = std::max(hi, value);
        } else {
            v->color.SetValue(NoValue);
        }
    }
    // If no vertex was reached, the range stays inverted at 2e37 and -2e37.
    result->m_GradientMin = lo;
    result->m_GradientMax = hi;
}
