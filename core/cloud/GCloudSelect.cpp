// Marking, picking and cleaning cloud points through the search octree:
// points inside a polygon seen along a view, the point under a pick, the
// points around a point.
#include <algorithm>
#include <memory>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/spatial/SelPrcLnPnt.h"
#include "core/spatial/SelPrcPnt.h"
#include "core/cloud/SelPrcPntBox.h"
#include "core/cloud/SelPrcPntBox2.h"
#include "core/spatial/SelPrcSph.h"
#include "core/spatial/SelectHit.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableCluster.h"

namespace {

// The collectors of the polygon procedures only need to be non-null: their
// results go into clouds.
int g_Collect = 0;

void* Collector(bool given) { return given ? &g_Collect : nullptr; }

}  // namespace

// Marks the points inside and outside the polygon with colours or values, entry 0 for inside and
// entry 1 for outside. Returns 0 when the exploration finds points on both sides, 2 when all are
// inside and 1 otherwise, which includes a cloud on disk or without points.
long GCloud::BoxSelect(const GMultiLine& polygon, const GVector3& view, const GPointDouble* lower,
                       const GPointDouble* upper, const unsigned long* colours, const unsigned char* values)
{
    if (m_OnDisk)
        return 1;
    OptimStructEnable(0);
    // The depth bounds count only as a pair; a single one is ignored.
    const bool both = lower && upper;
    SelPrcPntBox2 proc(polygon, view, both ? lower : nullptr, both ? upper : nullptr, this, colours, values);
    CloudOctree* octree = OptimStructGet();
    if (!octree || GetNumber() == 0)
        return 1;
    // An entry of 0 asks for no mark, and a side without any mark gets a null collector.
    const bool markInside = (colours && colours[0]) || (values && values[0]);
    const bool markOutside = (colours && colours[1]) || (values && values[1]);
    VoxOcUtil3D::Cell root;
    octree->RootCell(root);
    const int r = VoxOcUtil3D::Explore(&root, &proc, Collector(markInside), Collector(markOutside), nullptr);
    // Results 3 and 4 settle the whole cloud as inside or outside at once, so the points are
    // marked here one by one instead of during the exploration.
    if ((r == 3 && markInside) || (r == 4 && markOutside)) {
        const unsigned long n = GetNumber();
        for (unsigned long i = 0; i < n; ++i)
            proc.AddResult(GetPointPtr(i), nullptr, r == 3 ? 0 : 1, &g_Collect);
    }
    switch (r) {
    case 0:
        return 0;
    case 1:
    case 3:
    case 5:
        return 2;
    default:
        return 1;
    }
}

// Picks a cloud point and returns 1 when one is found. The search runs on a shifted copy, so the
// caller's selection stays as it was unless there is a hit.
long GCloud::IsSelected(GCompSel& selection)
{
    if (!(selection.m_KindMask & GCompSel::KindCloud) || GetNumber() == 0)
        return 0;
    CloudOctree* octree = OptimStructGet();
    if (!octree)
        return 0;
    const GPointDouble& o = m_Header.m_Origin;
    GCompSel local(selection);
    // The octree holds stored coordinates, so the pick is moved by the cloud's origin. A projected
    // point has to move with it, or the distance between the two would be wrong.
    local.m_Point = GPointDouble(local.m_Point.x - o.x, local.m_Point.y - o.y, local.m_Point.z - o.z);
    if (local.m_ProjPoint)
        local.SetProjPoint(GPointDouble(local.m_ProjPoint->x - o.x, local.m_ProjPoint->y - o.y,
                                        local.m_ProjPoint->z - o.z));
    SelectHit hit{nullptr, 0.0f};
    VoxOcUtil3D::Cell root;
    octree->RootCell(root);
    int r = 0;
    // With a direction the pick is a line through space; without one, it is a search for the point
    // nearest to the given position.
    if (local.m_Direction) {
        SelPrcLnPnt proc(local);
        r = VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &hit);
    } else {
        // A projected point already in the selection sets the squared distance to beat, so a cloud
        // point farther away does not replace it. Without one, the start value is near the top of
        // the float range.
        const float best = local.m_ProjPoint ? static_cast<float>(GPointDouble::DistSquare(*local.m_ProjPoint, local.m_Point))
                                             : 1e38f;
        SelPrcPnt proc(local.m_Point, best, 0.0f);
        r = VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &hit);
    }
    if (r != 1 || !hit.element)
        return 0;
    const long index = m_Points->GetIndex(hit.element);
    // The hit is in stored coordinates, while the selection holds world ones.
    selection.SetProjPoint(StoredToWorld(*static_cast<GPointSimple*>(hit.element)));
    selection.m_SelComp = this;
    // Clears what an earlier hit on another kind of element may have left, so that the selection
    // names this cloud and the point's index alone.
    selection.m_SelTriangle = nullptr;
    selection.m_SelPoint = nullptr;
    selection.m_SelPolyline = nullptr;
    selection.m_Free1 = 0;
    selection.m_Free2 = 0;
    selection.m_SelIndex = static_cast<int32_t>(index);
    return 1;
}

// Tests the points against the rectangle extended without limit along its normal, using its first
// three corners. With any set, one point strictly inside is enough; otherwise a single point
// outside gives 0, and points on the border count as inside.
long GCloud::IsSelected(GMultiLine& rectangle, long any, unsigned long kinds)
{
    if (!(kinds & GCompSel::KindCloud) || rectangle.GetNumber() < 3)
        return 0;
    GVector3 n;
    GPointDouble origin;
    rectangle.GetNormal(n, origin);
    const GPointSimple p0 = WorldToStored(*rectangle.GetVertex(0));
    const GPointSimple p1 = WorldToStored(*rectangle.GetVertex(1));
    const GPointSimple p2 = WorldToStored(*rectangle.GetVertex(2));
    // Each vector lies in the rectangle's plane, at right angles to one edge. For corners (0,0),
    // (4,0), (4,2) and a normal along +Z, u is (0,-4) and v is (2,0).
    const GVector3 u = n ^ GVector3(p0.x - p1.x, p0.y - p1.y, p0.z - p1.z);
    const GVector3 v = n ^ GVector3(p1.x - p2.x, p1.y - p2.y, p1.z - p2.z);
    const float ux = static_cast<float>(u.x), uy = static_cast<float>(u.y), uz = static_cast<float>(u.z);
    const float vx = static_cast<float>(v.x), vy = static_cast<float>(v.y), vz = static_cast<float>(v.z);
    auto dotU = [&](const GPointSimple& p) { return ux * p.x + uy * p.y + uz * p.z; };
    auto dotV = [&](const GPointSimple& p) { return vx * p.x + vy * p.y + vz * p.z; };
    // Opposite corners give both ranges. In the same example u runs from -8 to 0 and v from 0 to
    // 8; the point (1,1) gives -4 and 2 and is inside. The vectors need no unit length, since
    // points and bounds are scaled alike.
    const float uMin = std::min(dotU(p0), dotU(p2)), uMax = std::max(dotU(p0), dotU(p2));
    const float vMin = std::min(dotV(p0), dotV(p2)), vMax = std::max(dotV(p0), dotV(p2));
    const unsigned long count = GetNumber();
    for (unsigned long i = 0; i < count; ++i) {
        const GPointSimple* p = GetPointPtr(i);
        if (!p)
            break;
        const float a = dotU(*p), b = dotV(*p);
        if (any) {
            if (a > uMin && a < uMax && b > vMin && b < vMax)
                return 1;
        } else if (a < uMin || a > uMax || b < vMin || b > vMax) {
            return 0;
        }
    }
    // No point decided the matter. A cloud without points therefore gives 1 when all are required
    // and 0 when any would do.
    return any ? 0 : 1;
}

// Averages the points within the radius and returns how many there were. When there are none, mean
// is left unchanged, so callers must look at the count first.
long GCloud::GetPointAvr(const GPointDouble& point, double radius, GPointDouble& mean, GCloud* found)
{
    CloudOctree* octree = OptimStructGet();
    if (!octree)
        return 0;
    const GPointDouble& o = m_Header.m_Origin;
    const GPointSimple centre(static_cast<float>(point.x - o.x), static_cast<float>(point.y - o.y),
                              static_cast<float>(point.z - o.z));
    SelPrcSph proc(static_cast<float>(radius), centre);
    TableCluster hits(sizeof(SelectHit), 2000);
    VoxOcUtil3D::Cell root;
    octree->RootCell(root);
    std::vector<GPointSimple*> taken;
    // Result 3 means that the sphere takes in the whole tree. The single hits are not relied on
    // then, and every point of the cloud is taken.
    if (VoxOcUtil3D::Explore(&root, &proc, &hits, nullptr, nullptr) == 3) {
        for (unsigned long i = GetNumber(); i-- > 0;)
            taken.push_back(GetPointPtr(i));
    } else {
        for (unsigned long i = 0; i < hits.GetCount(); ++i)
            taken.push_back(static_cast<GPointSimple*>(static_cast<SelectHit*>(hits.GetElm(i))->element));
    }
    double x = 0.0, y = 0.0, z = 0.0;
    for (GPointSimple* p : taken) {
        x += p->x;
        y += p->y;
        z += p->z;
        // The density call is only for the output cloud; it has no influence on the mean or on the
        // returned count.
        if (!found)
            continue;
        const GPointDouble w(p->x + o.x, p->y + o.y, p->z + o.z);
        long nearIndex = -1;
        if (Coloured())
            found->AddPointDensity(GPointDoubleCol(w, static_cast<GPointSimpleCol*>(p)->color), nearIndex, 0);
        else
            found->AddPointDensity(w, nearIndex, 0);
    }
    if (!taken.empty()) {
        const double k = static_cast<double>(taken.size());
        // The sums are in stored coordinates, so the origin is added once, after dividing: stored
        // x values 1 and 3 with an origin of 100 give 102.
        mean = GPointDouble(x / k + o.x, y / k + o.y, z / k + o.z);
    }
    return static_cast<long>(taken.size());
}

// Removes one side of the polygon from this cloud and hands it to removed, if given. Returns 0
// when the cloud was split, 1 when nothing was removed and 2 when everything was.
long GCloud::BoxClean(const GMultiLine& polygon, bool removeInside, const GVector3& view, const GPointDouble* lower,
                      const GPointDouble* upper, GCloud* removed, Thermometer*)
{
    if (m_OnDisk || (removed && removed->m_OnDisk))
        return 1;
    OptimStructEnable(0);
    CloudOctree* octree = OptimStructGet();
    if (!octree || GetNumber() == 0)
        return 1;
    // The new clouds start without normal tables, so the size to rebuild them with has to come
    // from this cloud.
    const float normalSize = NormalTableGetSize();
    auto working = std::make_unique<GCloud>();
    working->TakeFrameOf(*this);
    if (removed)
        removed->TakeFrameOf(*this);
    // The working cloud collects the side that stays. With removeInside set, inside points go to
    // removed and outside points to working, which later takes this cloud's place. Without a
    // removed cloud, the side to drop is not collected.
    GCloud* inside = removeInside ? removed : working.get();
    GCloud* outside = removeInside ? working.get() : removed;
    const bool both = lower && upper;
    int r = 0;
    {
        // The procedure holds pointers to all three clouds; the inner scope ends it before any of
        // them is swapped.
        SelPrcPntBox proc(polygon, view, both ? lower : nullptr, both ? upper : nullptr, this, inside, outside);
        VoxOcUtil3D::Cell root;
        octree->RootCell(root);
        r = VoxOcUtil3D::Explore(&root, &proc, Collector(inside != nullptr), Collector(outside != nullptr), nullptr);
    }
    // The clouds were filled point by point; their normal tables are built
    // once they are complete.
    auto withNormals = [&](GCloud* c) {
        if (c && normalSize != 0.0f)
            c->NormalTableRecreate(normalSize);
    };
    auto takeWorking = [&]() {
        withNormals(working.get());
        withNormals(removed);
        Swap(*this, *working);
    };
    // Everything goes, so the whole cloud changes hands by a swap and no point has to be copied.
    auto giveAll = [&]() {
        if (removed)
            Swap(*this, *removed);
        else
            Empty();
    };
    switch (r) {
    case 0:
        takeWorking();
        return 0;
    case 5:
        takeWorking();
        return removeInside ? 2 : 1;
    case 6:
        takeWorking();
        return removeInside ? 1 : 2;
    case 2:
    case 4:
        // All points are outside and the inside was to be removed: the cloud stays untouched,
        // along with its octree.
        if (removeInside)
            return 1;
        giveAll();
        return 2;
    case 1:
    case 3:
        if (!removeInside)
            return 1;
        giveAll();
        return 2;
    default:
        return 1;
    }
}

// Sorts the points into the two outputs while this cloud keeps its own. Returns 0 when both sides
// have points, 2 when all are inside and 1 otherwise.
long GCloud::BoxClean(const GMultiLine& polygon, const GVector3& view, const GPointDouble* lower,
                      const GPointDouble* upper, GCloud* inside, GCloud* outside)
{
    if (m_OnDisk)
        return 1;
    OptimStructEnable(0);
    CloudOctree* octree = OptimStructGet();
    // The outputs take the frame before the test for an empty cloud, so they have it even when no
    // point follows.
    if (inside)
        inside->TakeFrameOf(*this);
    if (outside)
        outside->TakeFrameOf(*this);
    if (!octree || GetNumber() == 0)
        return 1;
    const bool both = lower && upper;
    SelPrcPntBox proc(polygon, view, both ? lower : nullptr, both ? upper : nullptr, this, inside, outside);
    VoxOcUtil3D::Cell root;
    octree->RootCell(root);
    switch (VoxOcUtil3D::Explore(&root, &proc, Collector(inside != nullptr), Collector(outside != nullptr), nullptr)) {
    case 0:
        return 0;
    case 2:
    case 4:
        // The exploration settled the cloud as a whole, so the output is assigned from it and not
        // gathered point by point.
        if (outside)
            *outside = *this;
        return 1;
    case 5:
        return 2;
    case 6:
        return 1;
    case 1:
    case 3:
        if (inside)
            *inside = *this;
        return 2;
    default:
        return 1;
    }
}

// Without depth bounds the polygon cuts through the full depth of the cloud along the view.
long GCloud::WindowClean(const GMultiLine& polygon, bool removeInside, const GVector3& view, GCloud* removed,
                         Thermometer* progress)
{
    return BoxClean(polygon, removeInside, view, nullptr, nullptr, removed, progress);
}
