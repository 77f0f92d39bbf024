#include "core/mesh/GPCritere.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/mesh/FanWalk.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VectorAngle.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/PointerFilter.h"

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double HalfPi = Pi / 2.0;

GVertex1* NeighbourAt(const GPCritere& r, unsigned long i)
{
    return static_cast<GVertex1*>(r.m_Neighbours.m_Slots[r.m_Neighbours.m_Start + i]);
}

GVector3 PlaneNormal(const GVector4& plane)
{
    return GVector3(plane.a, plane.b, plane.c);
}

double PlaneDistance(const GVector4& plane, const GPointDouble& p)
{
    return std::fabs(plane.a * p.x + plane.b * p.y + plane.c * p.z - plane.d);
}

// The corner of t that GetEdgeVectorsAt takes for v: the first one equal
// to v within the absolute accuracy (squared: limit). v is mostly a corner
// itself, which is equal to it, so only the corners before it need the
// distance test.
long CornerAt(const GTriangle1* t, const GVertex1* v, double limit)
{
    const long own = t->m_Vertex[0] == v ? 0 : t->m_Vertex[1] == v ? 1 : t->m_Vertex[2] == v ? 2 : -1;
    if (own < 0 || !(limit > 0.0))
        return t->GetIndexPoint(*v);
    for (long k = 0; k < own; ++k)
        if (GPointDouble::DistSquare(*t->m_Vertex[k], *v) < limit)
            return k;
    return own;
}

// The sum of the corner angles at v over the record's triangles, in
// extended precision.
long double AngleSum(const GPCritere& r, GVertex1& v)
{
    const double limit = static_cast<double>(Util1::AbsoluteAccuracyGetSquare());
    const double null = Util1::NullThresholdGet();
    long double angleSum = 0.0L;
    for (unsigned long i = 0; i < r.m_Triangles.m_Count; ++i) {
        const auto* t = static_cast<const GTriangle1*>(r.m_Triangles.m_Slots[r.m_Triangles.m_Start + i]);
        const long k = CornerAt(t, &v, limit);
        GVector3 e1, e2;
        if (k >= 0) {
            e1 = *t->m_Vertex[(k + 1) % 3] - v;
            e2 = *t->m_Vertex[(k + 2) % 3] - v;
        }
        angleSum += std::acos(VectorCosAngle(e1, e2, null));
    }
    return angleSum;
}

// (2 pi - angle sum) / (angle sum / 2).
double Curvature(long double angleSum)
{
    return static_cast<double>((2.0L * Pi - angleSum) / (angleSum * 0.5L));
}

}  // namespace

void GPCritere::InitTriangleRecords(GTriangle1* t, long option)
{
    for (GVertex1* v : t->m_Vertex)
        AddTriangleToRecord(t, v, option);
}

void GPCritere::FinFonction(GPolyhedron& mesh)
{
    // Each record belongs to its vertex alone: they are given back on the
    // workers, a slice of the table each (each reduction pass releases one
    // record per vertex of the mesh).
    const std::size_t n = mesh.m_Vertices.GetCount();
    VtnParallelSlices(n, [&](std::size_t first, std::size_t last) {
        auto it = mesh.m_Vertices.First();
        it += static_cast<long>(first);
        for (std::size_t i = first; i < last; ++i, ++it) {
            GVertex1* v = *it;
            delete Of(v);
            v->m_WorkPtr = nullptr;
        }
    }, 4096);
}

namespace {

// The normal angle sum of v's record and the mean-curvature term, which
// divides by the record's unrounded angle sum.
void NormalCriteria(GPCritere& r, GVertex1& v, long double angleSum)
{
    long double normalAngleSum = 0.0L;
    // The triangle across is mostly the fan's next one: each fan triangle's
    // normal is worked out once (usual fans only).
    const unsigned long n = r.m_Triangles.m_Count;
    const auto* slots = r.m_Triangles.m_Slots + r.m_Triangles.m_Start;
    constexpr unsigned long Kept = 32;
    GVector3 normals[Kept];
    bool known[Kept] = {};
    auto normalOf = [&](const GTriangle1* t, unsigned long at) {
        if (at >= Kept)
            return GVector3::GetNormal(*t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2], 0);
        if (!known[at]) {
            normals[at] = GVector3::GetNormal(*t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2], 0);
            known[at] = true;
        }
        return normals[at];
    };
    auto fanIndex = [&](const GTriangle1* t, unsigned long near) {
        if (near < n && slots[near] == t)
            return near;
        for (unsigned long j = 0; j < n && j < Kept; ++j)
            if (slots[j] == t)
                return j;
        return Kept;
    };
    for (unsigned long at = 0; at < n; ++at) {
        const auto* t = static_cast<const GTriangle1*>(slots[at]);
        const long corner = t->GetIndexPoint(v);
        const GTriangle1* across = corner >= 0 ? t->m_Neighbour[corner] : nullptr;
        // A fixed (border) fan has no triangle across its free edges; such
        // vertices get fixed values and never come here.
        if (across) {
            const GVector3 n1 = normalOf(t, at);
            const GVector3 n2 = normalOf(across, fanIndex(across, at + 1));
            normalAngleSum += std::acos(VectorCosAngle(n1, n2));
        }
    }
    r.m_NormalAngleSum = static_cast<double>(normalAngleSum);
    r.m_MeanCurvature = static_cast<double>((normalAngleSum / 2.0L) * 0.5L / angleSum);
}

}  // namespace

void GPCritere::CalculCourburePoint(GVertex1& v)
{
    GPCritere& r = *Of(&v);
    CalculCurvatureKey(v);
    NormalCriteria(r, v, r.m_AngleSumWide);
}

void GPCritere::CalculCurvatureKey(GVertex1& v)
{
    GPCritere& r = *Of(&v);
    const long double angleSum = AngleSum(r, v);
    r.m_AngleSumWide = angleSum;
    r.m_AngleSum = static_cast<double>(angleSum);
    r.m_Curvature = Curvature(angleSum);
}

void GPCritere::PlanVoisins(GVector4& plane) const
{
    const unsigned long n = m_Neighbours.m_Count;
    // Usual fans fit on the stack: the plane is taken for every vertex
    // around each removal.
    void* local[32];
    std::vector<void*> large;
    void** points = local;
    if (n > 32) {
        large.resize(n);
        points = large.data();
    }
    for (unsigned long i = 0; i < n; ++i)
        points[i] = static_cast<GPointDouble*>(NeighbourAt(*this, i));
    GVector3 normal;
    GPointDouble centroid;
    Util1::BestPlanePoints(points, 0, static_cast<unsigned>(n), normal, centroid);
    normal.SetNormed();
    plane = GVector4(normal.x, normal.y, normal.z, normal * GVector3(centroid.x, centroid.y, centroid.z));
}

void GPCritere::CalculPlanPoint(GVertex1& v)
{
    GPCritere& r = *Of(&v);
    r.PlanVoisins(r.m_Plane);
    const double m = PlaneDistance(r.m_Plane, v);
    double l = 0.0;
    for (unsigned long i = 0; i < r.m_Neighbours.m_Count; ++i)
        l = std::max(l, PlaneDistance(r.m_Plane, *NeighbourAt(r, i)));
    // Everything on the plane: the limit of the ratio as m goes to 0.
    r.m_Planarity = l + m > 0.0 ? (l - m) / (l + m) : 1.0;
    r.m_PlaneDistance = m;
}

void GPCritere::CalculAnglePoint(GVertex1& v)
{
    GPCritere& r = *Of(&v);
    const GVector3 own = PlaneNormal(r.m_Plane);
    double sum = 0.0;
    long counted = 0;
    for (unsigned long i = 0; i < r.m_Neighbours.m_Count; ++i) {
        const GPCritere* other = Of(NeighbourAt(r, i));
        if (other->m_State == Fixed)
            continue;
        const double a = VectorAngle(own, PlaneNormal(other->m_Plane));
        sum += a <= HalfPi ? a : Pi - a;
        ++counted;
    }
    // Without a free neighbour there is nothing to compare with: the value a
    // fixed vertex gets, which no flat-zone test accepts.
    r.m_MeanNormalAngle = counted > 0 ? sum / static_cast<double>(counted) : HalfPi;
}

void GPCritere::CalculCriterePoint(GVertex1& v)
{
    GPCritere& r = *Of(&v);
    if (r.m_KeyOnly) {
        CalculCurvatureKey(v);
        return;
    }
    if (r.m_Deferred) {
        r.m_Stale = StaleAll;
        return;
    }
    CalculCourburePoint(v);
    CalculPlanPoint(v);
    CalculAnglePoint(v);
}

void GPCritere::UpdateCriteria(GVertex1& v, uint8_t which)
{
    GPCritere& r = *Of(&v);
    if (which & StaleNormals)
        which |= StaleAngles;
    const uint8_t todo = r.m_Stale & which;
    if (todo & StaleAngles)
        CalculCurvatureKey(v);
    if (todo & StaleNormals)
        NormalCriteria(r, v, r.m_AngleSumWide);
    if (todo & StalePlane)
        CalculPlanPoint(v);
    r.m_Stale = static_cast<uint8_t>(r.m_Stale & ~todo);
}

void GPCritere::CalculCritereVoisins(GVertex1* v)
{
    CalculCriterePoint(*v);
    const GPCritere& r = *Of(v);
    for (unsigned long i = 0; i < r.m_Neighbours.m_Count; ++i) {
        GVertex1* u = NeighbourAt(r, i);
        if (Of(u)->m_State != Fixed)
            CalculCriterePoint(*u);
    }
}

void GPCritere::MarkFlatVertices(GPolyhedron* mesh, double& largest)
{
    largest = 0.0;
    for (auto it = mesh->m_Vertices.First(); it != mesh->m_Vertices.End(); ++it) {
        GPCritere& r = *Of(*it);
        if (r.m_State != Free)
            continue;
        if (r.m_MeanNormalAngle < 0.18 && r.m_MeanCurvature > 0.02) {
            r.m_ZoneValue = r.m_MeanNormalAngle;
            r.m_State = Marked;
            if (r.m_MeanNormalAngle > largest)
                largest = r.m_MeanNormalAngle;
        }
    }
}

void GPCritere::UpdateZoneVertex(GVertex1* v, long& count, double limit, float weight)
{
    GPCritere& r = *Of(v);
    const double c = r.m_Correction;
    if (c == 0.0 || limit == c)
        return;
    GVector4 plane;
    r.PlanVoisins(plane);
    const GVector3 normal = PlaneNormal(plane);
    const double length = std::sqrt(normal.SquareNorm());
    const double height = normal * GVector3(v->x, v->y, v->z) - plane.d;
    const GVector3 toFoot = normal * (-height / length);  // P' - V

    const float w = weight == 0.0f ? 1.0f : weight;
    float f = w;
    if (limit > 0.0) {
        const double travel = (toFoot * static_cast<double>(w)) * normal / length;
        const double next = c + travel;
        // A vertex already on the plane (no travel) cannot bring its
        // correction value back within the bounds by moving: it stays.
        if (limit < next) {
            f = travel != 0.0 ? static_cast<float>(w * (limit - c) / std::fabs(travel)) : 0.0f;
            r.m_Correction = limit;
        } else if (next < 0.0) {
            f = travel != 0.0 ? static_cast<float>(w * c / std::fabs(travel)) : 0.0f;
            r.m_Correction = 0.0;
        } else {
            r.m_Correction = next;
        }
    }
    v->x += f * toFoot.x;
    v->y += f * toFoot.y;
    v->z += f * toFoot.z;
    ++count;
    CalculCritereVoisins(v);
}

long GPCritere::CorrectionZones(GPolyhedron* mesh, long& count, double limit)
{
    count = 0;
    double largest = 0.0;
    MarkFlatVertices(mesh, largest);
    for (auto it = mesh->m_Vertices.First(); it != mesh->m_Vertices.End(); ++it) {
        GVertex1* v = *it;
        GPCritere& r = *Of(v);
        if (r.m_State != Marked)
            continue;
        const double w = 1.0 - 0.5 * std::fabs(r.m_ZoneValue / largest);
        if (!(w > 0.0 && w < 1.0))
            throw E_InconsistentValue();
        UpdateZoneVertex(v, count, limit, static_cast<float>(w));
        r.m_State = Free;
    }
    return count;
}

// ---------------------------------------------------------------- record upkeep

namespace {

// AddTriangleToRecord; mayBeListed false when the caller knows that t is
// not listed yet. corners, when given, sums up the record's neighbour list
// and follows it.
void AddToRecord(GTriangle1* t, GVertex1* v, long fixed, bool mayBeListed, PointerFilter* corners = nullptr);

// TableSimple::RecordNewElm_I at the back, inline while the slot array has
// room: the records take a few entries per triangle, for every triangle of
// the mesh at each pass and around every removal.
inline void Append(TableSimple& table, void* p)
{
    if (table.m_Start + table.m_Count < table.m_Capacity)
        table.m_Slots[table.m_Start + table.m_Count++] = p;
    else
        table.RecordNewElm_I(p);
}

// TableSimple::RecordNewElm at the back, the same way. The look-up runs
// from the back: a fan walk meets again the corner it entered last.
inline void AppendNew(TableSimple& table, void* p)
{
    void* const* first = table.m_Slots + table.m_Start;
    for (void* const* slot = first + table.m_Count; slot != first;)
        if (*--slot == p)
            return;
    Append(table, p);
}

// AppendNew on a table that filter sums up: the scan only for a pointer
// the table may hold.
inline void AppendNew(TableSimple& table, void* p, PointerFilter& filter)
{
    if (filter.MayHold(p)) {
        AppendNew(table, p);
        return;
    }
    Append(table, p);
    filter.Add(p);
}

}  // namespace

long GPCritere::AddTriangleToRecord(GTriangle1* t, GVertex1* v, long fixed)
{
    AddToRecord(t, v, fixed, true);
    return 0;
}

namespace {

void AddToRecord(GTriangle1* t, GVertex1* v, long fixed, bool mayBeListed, PointerFilter* corners)
{
    using State = GPCritere::State;
    long k = 0;
    while (k < 3 && t->m_Vertex[k] != v)
        ++k;
    if (k == 3)
        throw E_PointNotInFacet(v, t);
    GPCritere* record = GPCritere::Of(v);
    if (!record) {
        record = new GPCritere;
        // Room for a usual fan from the start: grown entry by entry the
        // lists would be moved three times (room 1, 2, 4, 8).
        TableSimple neighbours(8), triangles(8);
        TableSimple::Swap(record->m_Neighbours, neighbours);
        TableSimple::Swap(record->m_Triangles, triangles);
        v->m_WorkPtr = record;
    }
    if (mayBeListed)
        AppendNew(record->m_Triangles, t);
    else
        Append(record->m_Triangles, t);
    if (corners) {
        AppendNew(record->m_Neighbours, t->m_Vertex[(k + 1) % 3], *corners);
        AppendNew(record->m_Neighbours, t->m_Vertex[(k + 2) % 3], *corners);
    } else {
        AppendNew(record->m_Neighbours, t->m_Vertex[(k + 1) % 3]);
        AppendNew(record->m_Neighbours, t->m_Vertex[(k + 2) % 3]);
    }
    if (fixed == 1 && (!t->m_Neighbour[k] || !t->m_Neighbour[(k + 2) % 3]))
        record->m_State = State::Fixed;
}

}  // namespace

long GPCritere::BuildRecordFromFan(GTriangle1* t, GVertex1* v, long fixed)
{
    // A record without triangles can take the walk's triangles as they
    // come: the walk meets each one once.
    const bool fresh = !Of(v) || Of(v)->m_Triangles.m_Count == 0;
    AddTriangleToRecord(t, v, fixed);
    if (fresh) {
        // The walk of TriangleAroundVertex (both directions around v, up to
        // a free edge or back to t), each triangle entered as it is met:
        // every removal rebuilds the records of its whole ring this way. The
        // record's list, t and the triangles met so far, is the walk's list
        // of met triangles (t itself ends the walk before the test).
        // Around a crowded vertex the lists grow long: the repeat tests scan
        // them only for what the filters say they may hold.
        const GPCritere& r = *Of(v);
        PointerFilter triangles, corners;
        for (unsigned long i = 0; i < r.m_Triangles.m_Count; ++i)
            triangles.Add(r.m_Triangles.m_Slots[r.m_Triangles.m_Start + i]);
        for (unsigned long i = 0; i < r.m_Neighbours.m_Count; ++i)
            corners.Add(r.m_Neighbours.m_Slots[r.m_Neighbours.m_Start + i]);
        WalkAroundVertex(t, v, t->EdgeAtVertex(v, -1), [&](GTriangle1* n, long exit) {
            if (exit < 0)
                throw E_PointNotInFacet(v, n);
            if (triangles.MayHold(n) && r.m_Triangles.IsPresent(n))
                throw E_TriangleTwiceAroundVtx();
            AddToRecord(n, v, fixed, false, &corners);
            triangles.Add(n);
            return true;
        });
        return 0;
    }
    // Both directions around v, up to a free edge or back to t; links that
    // loop raise the walk's topology exception. The walk lists each
    // triangle once and never t itself, so it needs no merge with t. The
    // walk's table is kept from call to call rather than taken from the
    // pool each time.
    thread_local TableSimpleOf<GTriangle1> fan(16);
    fan.Empty();
    t->TriangleAroundVertex(v, fan, true, 0);
    for (unsigned long i = 0; i < fan.m_Count; ++i)
        AddToRecord(fan.GetAt(i), v, fixed, true);
    return 0;
}

long GPCritere::BuildTriangleRecords(GTriangle1* t, long fixed)
{
    for (GVertex1* v : t->m_Vertex)
        BuildRecordFromFan(t, v, fixed);
    return 0;
}

void GPCritere::RefreshRecord(GVertex1* v)
{
    GPCritere* r = Of(v);
    if (!r)
        return;
    while (r->m_Triangles.m_Count > 0) {
        const unsigned long last = r->m_Triangles.m_Count - 1;
        auto* t = static_cast<GTriangle1*>(r->m_Triangles.m_Slots[r->m_Triangles.m_Start + last]);
        // A corner that is v itself is at its position (within any accuracy
        // above 0): no distance to work out.
        const bool own = t->m_Vertex[0] == v || t->m_Vertex[1] == v || t->m_Vertex[2] == v;
        if ((own && Util1::AbsoluteAccuracyGetSquare() > 0.0f) || t->GetIndexPoint(*v) >= 0) {
            r->m_Triangles.Empty();
            r->m_Neighbours.Empty();
            BuildRecordFromFan(t, v, 1);
            return;
        }
        r->m_Triangles.RemoveElm(last, 0);
    }
}

void GPCritere::RemoveNeighbourVertex(GVertex1* v, GVertex1* other)
{
    if (GPCritere* r = Of(v))
        r->m_Neighbours.RemoveElm(static_cast<void*>(other), 1);
}

void GPCritere::RemoveNeighbourTriangle(GVertex1* v, GTriangle1* t)
{
    if (GPCritere* r = Of(v))
        r->m_Triangles.RemoveElm(static_cast<void*>(t), 1);
}

long GPCritere::ClassifyPoint(GVertex1* v, long type, double distance)
{
    const GPCritere& r = *Of(v);
    if (r.m_State == Fixed)
        return 0;
    // Each criterion is brought up to date when first read (deferred
    // records only). The tests read the cheaper criteria first: the terms of
    // each conjunction and disjunction are in another order than the
    // rules', with the same outcome, so that most vertices are decided
    // without their normal angles.
    auto read = [&](uint8_t which, const double& value) {
        UpdateCriteria(*v, which);
        return value;
    };
    auto angleSum = [&] { return read(StaleAngles, r.m_AngleSum); };
    auto curvature = [&] { return read(StaleAngles, r.m_Curvature); };
    auto normalSum = [&] { return read(StaleNormals, r.m_NormalAngleSum); };
    auto dihedral = [&] { return read(StaleNormals, r.m_MeanCurvature); };
    auto planarity = [&] { return read(StalePlane, r.m_Planarity); };
    auto planeDistance = [&] { return read(StalePlane, r.m_PlaneDistance); };
    if (type == 3 &&
        (curvature() > 0.2 || (planarity() < 0.2 && dihedral() > 0.09 && (angleSum() < 5.8 || normalSum() > 3.75))))
        return 1;
    if (type == 2 &&
        (curvature() > 0.25 || (planarity() < 0.15 && dihedral() > 0.12 && (angleSum() < 5.0 || normalSum() > 4.0))))
        return 1;
    if (type >= 1 && type <= 3 &&
        ((curvature() > 0.1 && dihedral() > 0.15) ||
         (planarity() < 0.1 && angleSum() < 6.1 && dihedral() > 0.2 && normalSum() > 3.5)))
        return 1;
    if (type == -4)
        return 1;
    if (type == -3 && ((6.278 < angleSum() && angleSum() < 6.28837) || normalSum() < 0.3))
        return 3;
    if (type == -2 && ((6.28 < angleSum() && angleSum() < 6.28637) || normalSum() < 0.25))
        return 3;
    if (type >= -3 && type <= -1 && 6.28 < angleSum() && angleSum() < 6.28637 && normalSum() < 0.6)
        return 3;
    if (distance > 0.0 && planeDistance() > distance)
        return 3;
    if (distance < 0.0 && planeDistance() < -distance)
        return 3;
    return 0;
}
