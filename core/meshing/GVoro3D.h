#pragma once
// GVoro3D: the 3D Delaunay tetrahedralization that the cloud mesher builds
// from the retained points. It starts as the cells of 14 shell points (the
// 8 corners of a box and 6 caps on its circumsphere) that enclose the cloud
// with a wide margin, grows by point insertion (the cells whose circumsphere
// holds the new point are replaced by cells joined to it), and is then read
// by triangle building. Cells live in a paged store and are reused once
// released; points come from their block pool; a point octree gives the
// location walk a start near the query.
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/meshing/GVoroCell.h"
#include "core/meshing/GVoroLocator.h"
#include "core/meshing/VoroRunContext.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/VtnCoreApi.h"

class GVoroPoint;
class GVoroTriSet;
class Thermometer;

class VTNCORE_API GVoro3D {
public:
    // Box lower and upper corners and the squared radius bound; the run's
    // context (tolerances, limits) is copied.
    GVoro3D(double lx, double ly, double lz, double hx, double hy, double hz, double radius2Bound,
            const VoroRunContext& context = VoroRunContext::FromLibrary());
    ~GVoro3D();
    GVoro3D(const GVoro3D&) = delete;
    GVoro3D& operator=(const GVoro3D&) = delete;

    // Results of OfferPoint.
    enum { Refused = 0, Inserted = 1, Deferred = 2 };
    // Decides by the spacing, deviation and shell rules whether p is worth
    // inserting, adds the normal of its nearest face to that face's points
    // (even when p is then refused), and inserts it. A non-finite point is
    // refused.
    long OfferPoint(const GPointDouble& p, double minFace2, double tolerance, double spacing2);
    // The cell that holds p, or null; code (GVoroCell location codes, 16
    // for closer than the spacing to a stored point), the nearest face and
    // its squared distance.
    GVoroCell* Locate(const GPointDouble& p, double tolerance, double spacing2, long& code, double& nearDist2,
                      long& nearFace);
    // A real point within the spacing of p, searched from cell c through the
    // faces p lies just beyond (depth: recursion limit; from: the face it
    // came through, -1 at the start).
    static GVoroPoint* FindNearPoint(GVoroCell* c, long depth, long from, const GPointDouble& p, double spacing2);

    // A boundary face of a cavity: the cavity cell and its face, the outer
    // cell (null on the structure's outside) and its face index.
    struct FaceRecord {
        GVoroCell* cell;
        long face;
        GVoroCell* outer;
        long outerFace;
    };
    // The cells whose circumsphere holds p, breadth first from start, and
    // their faces that do not face another cavity cell. Returns the number
    // of those faces. The cells are marked until the insertion ends.
    long FindCavity(const GPointDouble& p, GVoroCell* start, std::vector<GVoroCell*>& cavity,
                    std::vector<FaceRecord>& boundary);
    // Replaces the cavity of p (found from located) by cells joined to p:
    // 0 inserted, non-zero when it failed (the structure is as before).
    long InsertPoint(GVoroPoint* p, GVoroCell* located);

    // The triangles of the scanned surface, picked among the cell faces by
    // region growing (defined with the triangle building). It ends the
    // structure's insertions: the locator and the cell list are emptied
    // (the cells stay in their store until the structure goes) and the
    // cells' circumsphere words hold the faces' triangle rings.
    GVoroTriSet* BuildTriangles(long holeMode, double sizeLimit2, Thermometer* progress);

    unsigned long GetCellCount() const { return m_Cells.GetCount(); }
    GVoroCell* GetCell(unsigned long i) const { return m_Cells[i]; }
    GVoroPoint* GetShellPoint(int i) const { return m_Shell[i]; }
    const GVoroLocator& GetLocator() const { return m_Locator; }
    // The same cells listed otherwise: the cell list shuffled and each
    // cell's points turned by an even permutation (its links, faces' flags
    // and orientation follow), from a seed. The surface built afterwards is
    // the same; the tests use this to show it.
    void Reshuffle(unsigned seed);
    const VoroRunContext& GetContext() const { return m_Context; }
    double GetRadius2Bound() const { return m_Radius2Bound; }

    // Location-walk diagnostics, process-wide: walks, cells stepped through,
    // and walks that gave up after 20000 steps and scanned every cell.
    struct WalkCounters {
        unsigned long long walks, steps, fallbacks;
    };
    static WalkCounters GetWalkCounters();
    static void ResetWalkCounters();

    static constexpr unsigned long WalkStepLimit = 20000;

private:
    // The first of count marks for the points on the current cavity's
    // surface (their work word): a point numbered k in this insertion
    // carries the first mark + k, and every mark of an earlier insertion
    // lies below the first.
    int32_t NextPointMarks(int32_t count);
    GVoroCell* NewCell();
    void ReleaseCell(GVoroCell* c);
    // ReleaseCell for a cell an insertion replaced: its links are cleared
    // already and its points stay held by the new cells, which take them
    // over as their cells.
    void ReleaseReplacedCell(GVoroCell* c);
    void BuildShell(GVoroPoint* const* points, int count);
    GVoroCell* Walk(GVoroCell* start, const GPointDouble& p, double r2, long& code, double& nearDist2,
                    long& nearFace);

    // The live cells, each knowing its position (m_Index); a cell leaves by
    // taking the last one's place. In blocks of a fixed power-of-two size,
    // so that no large block is ever moved and a position is a shift and a
    // mask away (a cell is added or removed for every cell an insertion
    // makes or drops).
    class CellList {
    public:
        unsigned long GetCount() const { return m_Count; }
        GVoroCell* operator[](unsigned long i) const { return m_Blocks[i >> BlockBits][i & BlockMask]; }
        void RecordNewElm(GVoroCell* c)
        {
            if ((m_Count & BlockMask) == 0 && (m_Count >> BlockBits) == m_Blocks.size())
                AddBlock();
            m_Blocks[m_Count >> BlockBits][m_Count & BlockMask] = c;
            c->m_Index = m_Count++;
        }
        void RemoveElm(GVoroCell* c)
        {
            const unsigned long at = c->m_Index;
            if (at >= m_Count || (*this)[at] != c)
                return;
            GVoroCell* last = (*this)[--m_Count];
            m_Blocks[at >> BlockBits][at & BlockMask] = last;
            last->m_Index = at;
        }
        // RemoveElm of a cell known to be listed: its slot is written, never
        // read (the slot lies anywhere in the list and a read of it misses
        // the cache for every cell an insertion drops; a write does not wait).
        void RemoveListed(GVoroCell* c)
        {
            const unsigned long at = c->m_Index;
            GVoroCell* last = (*this)[--m_Count];
            m_Blocks[at >> BlockBits][at & BlockMask] = last;
            last->m_Index = at;
        }
        void Clear() { m_Count = 0; }
        // Clear, and the blocks freed.
        void Release()
        {
            m_Count = 0;
            decltype(m_Blocks)().swap(m_Blocks);
        }
        void Swap(unsigned long i, unsigned long j)
        {
            GVoroCell*& a = m_Blocks[i >> BlockBits][i & BlockMask];
            GVoroCell*& b = m_Blocks[j >> BlockBits][j & BlockMask];
            std::swap(a, b);
            a->m_Index = i;
            b->m_Index = j;
        }

    private:
        static constexpr unsigned BlockBits = 14;
        static constexpr unsigned long BlockMask = (1ul << BlockBits) - 1;
        void AddBlock();
        std::vector<std::unique_ptr<GVoroCell*[]>> m_Blocks;
        unsigned long m_Count = 0;
    };

    GVoroPoint* m_Shell[14];
    CellList m_Cells;
    std::vector<GVoroCell*> m_Reuse;
    TableCluster m_Store;
    GVoroLocator m_Locator;
    double m_Radius2Bound;
    VoroRunContext m_Context;
    int32_t m_PointMark = 0;
    // The point the last insertion added, a walk start near the next one.
    // Read only while the locator holds points: it is set with each point
    // the locator takes, and the insertions never drop a point.
    GVoroPoint* m_LastInserted = nullptr;

    static std::atomic<unsigned long long> s_Walks, s_Steps, s_Fallbacks;
};
