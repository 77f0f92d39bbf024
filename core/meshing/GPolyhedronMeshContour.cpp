// Constraint meshing: a cloud and polylines meshed so that every polyline
// segment becomes a chain of edges, seen along a direction (2.5D) or on the
// surface of an existing mesh (3D), then trimmed to the enclosed region or
// cut into one mesh per region. The raised accuracy of a run with a cloud
// lives in the run's context: the library-wide accuracy never changes, so
// other threads never see it move.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/meshing/ConstraintEdges.h"
#include "core/meshing/VoroRunContext.h"
#include "core/meshing/VtnShuffle.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GridCellKey.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnString.h"
#include "core/runtime/TableCluster.h"
#include "core/spatial/SelPrcSegPnt_3D.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxBaseSegment3D.h"
#include "core/spatial/VoxOcPairing.h"
#include "core/spatial/VoxOcUtil3D.h"

namespace {

constexpr long InsertDepth = 6;

double Dist2(const GPointDouble& a, const GPointDouble& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

// The cubic cells that hold some point within a reach of a segment: a point
// in no such cell lies farther than the reach from every segment. The
// cells are the segments' boxes grown by the reach, so a point's cell is
// marked whenever the point could be that near. Off (every point may be near) when a
// coordinate is not finite or too far out for the cell numbers.
class SegmentReachCells {
public:
    SegmentReachCells(const std::vector<std::pair<GPointDouble, GPointDouble>>& segments, double reach)
    {
        double longest = 0.0;
        for (const auto& [a, b] : segments)
            longest = std::max({longest, std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
        // Each segment's grown box spans at most three cells an axis.
        m_Cell = std::max(4.0 * reach, longest);
        if (!(m_Cell > 0.0) || !std::isfinite(m_Cell))
            return;
        for (const auto& [a, b] : segments) {
            const GPointDouble low(std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::min(a.z, b.z) - reach);
            const GPointDouble high(std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach, std::max(a.z, b.z) + reach);
            Key lo, hi;
            if (!KeyOf(low, lo) || !KeyOf(high, hi))
                return;
            for (long long x = lo.x; x <= hi.x; ++x)
                for (long long y = lo.y; y <= hi.y; ++y)
                    for (long long z = lo.z; z <= hi.z; ++z)
                        m_Marked.insert(Key{x, y, z});
        }
        m_On = true;
    }

    // False only for a point farther than the reach from every segment.
    bool MayBeNear(const GPointDouble& p) const
    {
        Key k;
        return !m_On || !KeyOf(p, k) || m_Marked.count(k) != 0;
    }

private:
    using Key = GridCellKey;
    bool KeyOf(const GPointDouble& p, Key& k) const { return GridCellKey::Of(p, m_Cell, k); }

    double m_Cell = 0.0;
    bool m_On = false;
    std::unordered_set<Key, GridCellKey::Hash> m_Marked;
};

}  // namespace

long GPolyhedron::InsertConstraintContours(TableSimpleOf<GMultiLine>* lines, GVector3* direction,
                                           GTriangle1Search* search, short crossing, short collinear,
                                           short regionMode)
{
    return InsertConstraintContours(lines, direction, search, crossing, collinear, regionMode,
                                    Util1::AbsoluteAccuracyGet());
}

long GPolyhedron::InsertConstraintContours(TableSimpleOf<GMultiLine>* lines, GVector3* direction,
                                           GTriangle1Search* search, short crossing, short collinear,
                                           short regionMode, double accuracy)
{
    if (!lines)
        return 0;
    ConstraintEdges edges(*this, direction, search, crossing, collinear, accuracy);
    return edges.Run(*lines, regionMode);
}

void GPolyhedron::ClearContourZone(TableSimpleOf<GMultiLine>* lines, float width)
{
    if (!lines || !m_Triangles.GetCount())
        return;
    const double acc = Util1::AbsoluteAccuracyGet();
    const double acc2 = acc * acc;
    const double w = width != 0.0f ? width : 100 * acc;
    struct Segment {
        GPointDouble a, b;
        GVector3 u;
        double len;
    };
    std::vector<Segment> segments;
    TableSimpleOf<VoxBaseSegment3D::_Seg> records;
    std::vector<std::unique_ptr<VoxBaseSegment3D::_Seg>> owned;
    for (unsigned long l = 0; l < lines->m_Count; ++l) {
        GMultiLine* line = lines->GetAt(l);
        if (!line)
            continue;
        for (unsigned long i = 0; i + 1 < line->GetNumber(); ++i) {
            Segment s{*line->GetElm(i), *line->GetElm(i + 1), GVector3(0, 0, 0), 0};
            s.u = s.b - s.a;
            s.len = std::sqrt(s.u.SquareNorm());
            if (s.len > 0)
                s.u = s.u * (1.0 / s.len);
            owned.push_back(
                std::make_unique<VoxBaseSegment3D::_Seg>(s.a, s.b, static_cast<int32_t>(segments.size())));
            records.RecordNewElm_I(owned.back().get());
            segments.push_back(s);
        }
    }
    if (segments.empty())
        return;
    auto squareToSegment = [](const GPointDouble& v, const Segment& s) {
        const double along = (v - s.a) * s.u;
        const GPointDouble foot = along <= 0 ? s.a : along >= s.len ? s.b : s.a + s.u * along;
        return Dist2(v, foot);
    };

    // The vertices near a segment, found by pairing the leaves of the mesh's
    // octree with the cells of the segment index within the zone width: a
    // vertex is looked at from a leaf whose cube holds it, whose paired cell
    // holds every segment within the width of it.
    struct Near {
        std::size_t segment;
        double t;
    };
    std::unordered_map<GVertex1*, Near> near;
    {
        // A vertex farther than the largest threshold below from every
        // segment is dropped whichever segment its search finds, so it is
        // not searched; the margin covers the rounding of the distances.
        std::vector<std::pair<GPointDouble, GPointDouble>> ends;
        double scale = 0.0;
        for (const Segment& s : segments) {
            ends.emplace_back(s.a, s.b);
            scale = std::max({scale, std::fabs(s.a.x), std::fabs(s.a.y), std::fabs(s.a.z), std::fabs(s.b.x),
                              std::fabs(s.b.y), std::fabs(s.b.z)});
        }
        const double reach = 1.01 * std::sqrt(std::max(w * w, 10000 * acc2)) + 1e-12 * scale;
        // Only the cells within reach of a segment hold a vertex looked at:
        // an octree built on demand builds those alone.
        VoxOcUtil3D::Cell meshRoot;
        auto* octree =
            dynamic_cast<GTriangle1SearchOctree*>(static_cast<GTriangle1Search*>(OptimStruct(1, 0, nullptr)));
        if (octree && octree->HasPendingCells()) {
            octree->BuildPendingCellsInBoxes(
                ends.size(),
                [&](size_t i, GPointDouble& lo, GPointDouble& hi) {
                    lo = hi = ends[i].first;
                    ends[i].second.BoundingBox_Update(lo, hi);
                },
                reach);
            octree->RootCellAsBuilt(meshRoot);
        } else {
            VoxOcUtil3D::CellFromMesh(&meshRoot, this);
        }
        VoxBaseSegment3D index(records);
        VoxOcUtil3D::Cell segmentRoot;
        index.RootCell(segmentRoot);
        std::unordered_set<GVertex1*> seen;
        const SegmentReachCells reachCells(ends, reach);
        // Each vertex is asked about once, from the first pair whose leaf
        // holds it; the nearest segments are then found on the workers. A
        // vertex out of reach is out of reach from every pair, so it need
        // not be remembered.
        std::vector<std::pair<GVertex1*, const VoxOcUtil3D::CellPair*>> asks;
        auto look = [&](GVertex1* v, const VoxOcUtil3D::CellPair& pair) {
            const double half = pair.a.edge * 0.5;
            if (std::fabs(v->x - pair.a.centre.x) > half || std::fabs(v->y - pair.a.centre.y) > half ||
                std::fabs(v->z - pair.a.centre.z) > half || !reachCells.MayBeNear(*v) || !seen.insert(v).second)
                return;
            asks.emplace_back(v, &pair);
        };
        // A cell of the mesh's octree paired with a leaf of the segment
        // index none of whose segments comes within the reach of its cube
        // holds no vertex near any segment: the segments of the index within
        // the zone width of the cube are all in the paired cell. Such pairs
        // are common where a few segments just cross into a large cell of
        // the index, which then covers a wide stretch of the mesh; the
        // pairing drops them as it goes down, an inner cell with all of its
        // subtree (a cube inside one out of reach is out of reach too).
        struct Reach {
            double reach;
        } const reachOf{reach};
        auto outOfReach = [](const VoxOcUtil3D::CellPair& pair, const void* context) {
            VoxOcUtil3D::Node* cell = pair.b.node;
            if (!cell || cell->kind != VoxOcUtil3D::ListLeaf)
                return false;
            const TableSimple& list = cell->TableB();
            const double h = pair.a.edge * 0.5 + static_cast<const Reach*>(context)->reach;
            const GPointDouble& c = pair.a.centre;
            for (unsigned long k = 0; k < list.m_Count; ++k) {
                const auto* s = static_cast<const VoxBaseSegment3D::_Seg*>(list.m_Slots[list.m_Start + k]);
                if (std::min(s->start.x, s->end.x) - c.x < h && c.x - std::max(s->start.x, s->end.x) < h &&
                    std::min(s->start.y, s->end.y) - c.y < h && c.y - std::max(s->start.y, s->end.y) < h &&
                    std::min(s->start.z, s->end.z) - c.z < h && c.z - std::max(s->start.z, s->end.z) < h)
                    return false;
            }
            return true;
        };
        std::unique_ptr<TableCluster> pairs(
            VoxOcPairing::Pairs(&meshRoot, &segmentRoot, nullptr, static_cast<float>(w), outOfReach, &reachOf));
        const unsigned long count = pairs ? pairs->GetCount() : 0;
        for (unsigned long i = count; i-- > 0;) {
            auto* pair = static_cast<VoxOcUtil3D::CellPair*>(pairs->GetElm(i));
            VoxOcUtil3D::Node* leaf = pair->a.node;
            if (!leaf || leaf->kind == VoxOcUtil3D::Inner)
                continue;
            if (leaf->kind == VoxOcUtil3D::SingleLeaf) {
                if (auto* t = static_cast<GTriangle1*>(leaf->Element()))
                    for (GVertex1* v : t->m_Vertex)
                        look(v, *pair);
                continue;
            }
            TableSimple& list = leaf->TableB();
            for (unsigned long k = list.m_Count; k-- > 0;)
                for (GVertex1* v : static_cast<GTriangle1*>(list.m_Slots[list.m_Start + k])->m_Vertex)
                    look(v, *pair);
        }
        std::vector<const VoxBaseSegment3D::_Seg*> nearest(asks.size(), nullptr);
        std::atomic<bool> failed{false};
        VtnParallelSlices(
            asks.size(),
            [&](std::size_t b, std::size_t e) {
                try {
                    SelPrcSegPnt_3D query(GPointDouble(), false);
                    for (std::size_t i = b; i < e; ++i) {
                        query.SetPoint(*asks[i].first);
                        SelectHit best{nullptr, 0.0f};
                        VoxOcUtil3D::Cell cell = asks[i].second->b;
                        VoxOcUtil3D::Explore(&cell, &query, nullptr, nullptr, &best);
                        nearest[i] = static_cast<const VoxBaseSegment3D::_Seg*>(best.element);
                    }
                } catch (...) {
                    failed.store(true);
                }
            },
            64, true);
        if (failed.load())
            throw E_NotEnoughMemory();
        for (std::size_t i = 0; i < asks.size(); ++i) {
            if (!nearest[i])
                continue;
            GVertex1* v = asks[i].first;
            const std::size_t k = static_cast<std::size_t>(nearest[i]->index);
            const Segment& s = segments[k];
            const double t = squareToSegment(*v, s);
            const double threshold = width != 0.0f ? w * w : std::min(10000 * acc2, s.len * s.len / 100);
            if (t <= threshold)
                near.emplace(v, Near{k, t});
        }
    }
    if (near.empty())
        return;
    // The search structure follows the edits instead of being built again:
    // detached from the mesh, it is handed to the collapses as their own, and
    // the triangles around a vertex leave it before the vertex moves and
    // come back after. A vertex whose fan cannot be walked drops it.
    struct Detached {
        GPolyhedron& mesh;
        GTriangle1Search* search;
        ~Detached()
        {
            if (search && !mesh.m_Search)
                mesh.m_Search = search;
            else
                delete search;
        }
    } kept{*this, static_cast<GTriangle1Search*>(OptimStruct(2, 1, nullptr))};
    m_Search = nullptr;
    TableSimpleOf<GTriangle1> fan;
    auto moveVertex = [&](GVertex1* v, const GPointDouble& to) {
        fan.Clear();
        if (kept.search) {
            GTriangle1* t = v->m_Triangle && v->m_Triangle->m_Poly == this ? v->m_Triangle : nullptr;
            if (t)
                fan.RecordNewElm_I(t);
            if (!t || t->TriangleAroundVertex(v, fan, false, 0) != 0) {
                delete kept.search;
                kept.search = nullptr;
                fan.Clear();
            }
        }
        for (unsigned long i = 0; i < fan.m_Count; ++i)
            kept.search->Remove(fan.GetAt(i));
        v->x = to.x;
        v->y = to.y;
        v->z = to.z;
        for (unsigned long i = 0; i < fan.m_Count; ++i)
            kept.search->Insert(fan.GetAt(i));
    };
    // From the last vertex to the first; a collapse moves the last vertex
    // into the freed slot, and that one was looked at already.
    for (unsigned long k = m_Vertices.GetCount(); k-- > 0 && !near.empty();) {
        if (k >= m_Vertices.GetCount())
            continue;
        GVertex1* v = m_Vertices.GetAt(k);
        const auto found = near.find(v);
        if (found == near.end())
            continue;
        const Segment* best = &segments[found->second.segment];
        const double t = found->second.t;
        near.erase(found);
        if (t <= acc2 && (Cmp::EqualA(*v, best->a) || Cmp::EqualA(*v, best->b))) {
            moveVertex(v, Cmp::EqualA(*v, best->a) ? best->a : best->b);
            continue;
        }
        // Onto the neighbour that moves the surface least (constraint edges
        // and turned-over triangles refused, border vertices along the
        // border), within a fifth of the segment (a third of the width).
        const double tolerance = width != 0.0f ? w / 3 : best->len / 5;
        if (v->m_Triangle && v->m_Triangle->m_Poly != this)
            v->m_Triangle = nullptr;
        if (CollapseVertexBest(v, 7, kept.search, 0, static_cast<float>(tolerance * tolerance)) == 0)
            continue;
        if (t < 100 * acc2) {
            const double along = (*v - best->a) * best->u;
            const GPointDouble foot = along <= 0 ? best->a : along >= best->len ? best->b : best->a + best->u * along;
            GVector3 away = *v - foot;
            if (away.SquareNorm() > 0) {
                away.SetNormed();
                moveVertex(v, *v + away * (10 * acc));
            }
        }
    }
}

void GPolyhedron::SurfaceMeshContourCore(GCloud* cloud, GPolyhedron* mesh, TableSimpleOf<GMultiLine>* lines,
                                         float deviation, long crossing, long collinear, short finish,
                                         short removeOuter, short interleave, float cosLimit,
                                         Thermometer* progress, VoroRunContext& run)
{
    if (!mesh)
        throw E_FreePoly();
    const std::vector<GPointDouble*> contour = ConstraintEdges::PolylinePoints(lines);
    const unsigned long cloudCount = cloud ? cloud->GetNumber() : 0;
    const bool onDisk = cloud && cloud->m_OnDisk;
    std::vector<uint32_t> cloudOrder;
    if (cloud && !onDisk)
        cloudOrder = VtnShuffle::Permutation(cloudCount, run.shuffleState);
    const std::vector<uint32_t> contourOrder =
        VtnShuffle::Permutation(contour.size(), run.shuffleState, run.orderRound);
    run.constraintResult = 0;

    // The mesh's own search structure, detached for the run, or one of the run.
    GTriangle1Search* own = static_cast<GTriangle1Search*>(mesh->OptimStruct(2, 0, nullptr));
    GTriangle1Search* search = own;
    bool built = false;
    if (own) {
        mesh->m_Search = nullptr;
    } else {
        mesh->OptimStruct(1, 0, nullptr);
        search = mesh->m_Search;
        mesh->m_Search = nullptr;
        built = true;
    }
    if (onDisk)
        cloud->OpenCloudFile();
    auto finishRun = [&]() {
        if (built)
            delete search;
        else
            mesh->m_Search = own;
        if (onDisk)
            cloud->CloseCloudFile();
    };
    try {
        ThermProgress steps(progress, VtnString("Choosing relevant points to mesh..."),
                            static_cast<unsigned int>(cloudCount + contour.size()));
        const float dev2 = deviation * deviation;
        const long depth = static_cast<long>(std::min<unsigned long>(run.recursionLimit, InsertDepth));
        const float contourCos = cosLimit != 0.0f ? cosLimit : 0.866f;
        auto insertContour = [&](unsigned long i, short border) {
            GVertex1 v(*contour[contourOrder[i]]);
            mesh->AddPointVoro3D(depth, v, 0.0f, 1e30f, 0.0f, search, border, 0, nullptr, 2, contourCos,
                                 run.accuracy);
            steps.Progress(1, 2);
        };
        auto insertCloud = [&](unsigned long i) {
            GVertex1 v(cloud->GetPoint(onDisk ? i : cloudOrder[i]));
            mesh->AddPointVoro3D(depth, v, 0.0f + dev2, 1e30f, 0.0f, search, 0, 0, nullptr, 2, cosLimit,
                                 run.accuracy);
            steps.Progress(1, 2);
        };
        const short regionMode = finish == 3 ? 0 : finish;
        const unsigned long nc = contour.size();
        if (interleave) {
            const unsigned long n = std::max(cloudCount, nc);
            for (unsigned long i = 0; i < n; ++i) {
                if (i < nc) {
                    insertContour(i, 3);
                    if (i + 1 == nc)
                        run.constraintResult = mesh->InsertConstraintContours(
                            lines, nullptr, search, static_cast<short>(crossing), static_cast<short>(collinear),
                            regionMode, run.accuracy);
                }
                if (i < cloudCount)
                    insertCloud(i);
            }
        } else {
            for (unsigned long i = 0; i < nc; ++i)
                insertContour(i, 0);
            if (nc)
                run.constraintResult = mesh->InsertConstraintContours(
                    lines, nullptr, nullptr, static_cast<short>(crossing), static_cast<short>(collinear),
                    regionMode, run.accuracy);
            for (unsigned long i = 0; i < cloudCount; ++i)
                insertCloud(i);
        }
        if (removeOuter && finish != 0 && finish != 3)
            mesh->RemoveOuterTriangles(1, nullptr);
        if (finish == 3) {
            mesh->MarkContourRegions(1);
        }
    } catch (...) {
        finishRun();
        throw;
    }
    finishRun();
}

TableSimpleOf<GPolyhedron>* GPolyhedron::SurfaceMeshContour(GCloud* cloud, GPolyhedron* mesh,
                                                            TableSimpleOf<GMultiLine>* lines, float deviation,
                                                            long crossing, long collinear, short finish,
                                                            float cosLimit, Thermometer* progress, VoroRunContext& run,
                                                            GTriangle1Search** keptSearch)
{
    if (!mesh)
        throw E_FreePoly();
    if (lines)
        mesh->ClearContourZone(lines, 0.0f);
    SurfaceMeshContourCore(cloud, mesh, lines, deviation, crossing, collinear, finish, 1, 1, cosLimit, progress, run);
    if (finish == 3) {
        if (keptSearch) {
            *keptSearch = static_cast<GTriangle1Search*>(mesh->OptimStruct(2, 1, nullptr));
            mesh->m_Search = nullptr;
        }
        // The region marking left one label on each region, the regions
        // meeting only across constraint edges: the pieces are the labels.
        return mesh->ExplodePieces(2);
    }
    auto* table = new TableSimpleOf<GPolyhedron>;
    table->RecordNewElm_I(mesh);
    return table;
}

TableSimpleOf<GPolyhedron>* GPolyhedron::MeshContour(GCloud* cloud, GVector3* direction, GPolyhedron* mesh,
                                                     TableSimpleOf<GMultiLine>* lines, float deviation,
                                                     long crossing, long regionMode, Thermometer* progress,
                                                     char* error, long collinear, float cosLimit)
{
    if (error)
        error[0] = 0;
    GPolyhedron* created = nullptr;
    try {
        VoroRunContext run = VoroRunContext::FromLibrary();
        if (cloud && cloud->GetNumber()) {
            const double d = std::sqrt(Dist2(cloud->m_Header.GetLowerPoint(), cloud->m_Header.GetUpperPoint())) /
                             1000000.0;
            if (run.accuracy < d)
                run.accuracy = d;
        }
        if (!direction && !mesh)
            throw E_FreePoly();
        if (direction) {
            if (mesh && lines)
                mesh->ClearContourZone(lines, 0.0f);
            GVector3 dir = *direction;
            if (mesh) {
                if (!mesh->m_Triangles.GetCount())
                    throw E_FreePoly();
                if (dir * mesh->m_Triangles.GetAt(0)->GetNormal(0) < 0)
                    dir = -dir;
                mesh->ProcessHoles(-1, -1, 99999, nullptr, 12, &dir, nullptr, nullptr, 0);
            }
            GPolyhedron* result = DirectionMeshCore(cloud, &dir, mesh, lines, deviation, crossing, collinear,
                                                    static_cast<short>(regionMode + 2), 1, 1, progress, run);
            if (!mesh)
                created = result;
            if (regionMode == 1) {
                TableSimpleOf<GPolyhedron>* pieces = result->ExplodePieces(1);
                if (created && !pieces->m_Count)
                    delete created;
                created = nullptr;
                return pieces;
            }
            auto* table = new TableSimpleOf<GPolyhedron>;
            if (created && !result->m_Triangles.GetCount())
                delete created;
            else
                table->RecordNewElm_I(result);
            created = nullptr;
            return table;
        }
        const long mode = regionMode == 3 ? 0 : regionMode;
        return SurfaceMeshContour(cloud, mesh, lines, deviation, crossing, collinear, static_cast<short>(mode + 2),
                                  cosLimit, progress, run, nullptr);
    } catch (...) {
        delete created;
        E_Exception::CatchToBuffer(error);
        return nullptr;
    }
}
