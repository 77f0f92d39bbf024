#pragma once
// GVoroGrowth: the state of one triangle building over a Delaunay structure
// (the triangle set it fills, the growing set ordered by score, the run's
// size limit) and its growth step: for one centre point, gather the cell
// faces around it that could be surface triangles, find a fan of them whose
// normals agree and whose circumcircles are empty, and build, save or drop
// it. Repeated over the growing set, the step spreads a surface from a seed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/meshing/GContPointAccess.h"
#include "core/meshing/GVoroCell.h"
#include "core/meshing/GVoroFront.h"
#include "core/meshing/GVoroGrowHeap.h"
#include "core/meshing/GVoroPoint.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/WorkArray.h"

class GContTri;
class GVoroPoint;
class GVoroTriSet;

class VTNCORE_API GVoroGrowth : public GContPointAccess {
public:
    GVoroGrowth(GVoroTriSet& set, double sizeLimit2);
    // Stops the stars made ahead and waits for them.
    ~GVoroGrowth() override;
    GVoroGrowth(const GVoroGrowth&) = delete;
    GVoroGrowth& operator=(const GVoroGrowth&) = delete;

    static GVoroFront* Front(const GVoroPoint* p);

    // Results of GrowStep: nothing built, triangles built with the centre
    // still on a border, the fan saved or the centre surrounded.
    enum { Nothing = 0, Built = 1, SavedOrClosed = 2 };
    long GrowStep(GVoroPoint* centre, bool closing, double threshold);

    // The growing set.
    void Queue(GVoroPoint* p);
    void Leave(GVoroPoint* p);
    void SetScore(GVoroPoint* p, float score);
    // The point of the growing set with the highest score (ties: the lower
    // identity order), null when the set is empty.
    GVoroPoint* First();
    bool Empty() { return First() == nullptr; }
    long GetTriangleCount() const { return m_Triangles; }
    // Growth steps taken so far.
    long GetStepCount() const { return m_Steps; }
    // How many triangles re-processing may take away in the whole build.
    void SetRemoveBudget(long budget) { m_RemoveBudget = budget; }
    // The number of points of the build (each point's m_Index is below it).
    void SetPointCount(std::size_t count) { m_Edges.Reserve(6 * count); }
    long GetRemovedCount() const { return m_Removed; }
    // Caps every border ring of three points with its triangle; returns
    // how many were capped.
    long CloseTriangleHoles();
    // Once the seeds are grown: tries each small border ring again
    // from each of its points, in closing mode with the faces seen from the
    // normal of the triangles around the point; a closed fan is built only
    // when it spans the hole with the ring's own points and leaves no piece
    // of it larger than the small holes' filling takes. Stops at stepLimit
    // growth steps. Returns the triangles built.
    long CloseRimHoles(long stepLimit);
    // Then: the small holes that no filling can close without an edge the
    // surface has already (where it folds over a sharp rim, the triangles
    // beside a hole take the diagonals of its cap): the triangles around
    // one point of each go and the neighbourhood grows again. Stops at
    // stepLimit growth steps. Returns the triangles taken away.
    long ReopenKnottedHoles(long stepLimit);
    // Starts making the stars of the points (their growing records and
    // start cells set), in the order given, on the workers where there are
    // any, while the growth runs; a step makes a star itself when none is
    // ready. FinishStarsAhead stops them and waits: before the records go.
    void StartStarsAhead(const std::vector<GVoroPoint*>& points);
    void FinishStarsAhead();

    // GContPointAccess.
    GContNode* Read(GVoroPoint* p, long& count) override;
    void Update(GVoroPoint* p, GContNode* node, long delta) override;
    void MarkInactive(GVoroPoint* p) override;
    bool RingNodeSettled(const GVoroPoint* p) override;

    // Whether p has a node on the map and no border left (triangles all
    // round it).
    static bool Surrounded(const GVoroPoint* p);
    // Brings p's surrounded and settled bits up to date after its record's
    // node or border count changed.
    static void MarkSurrounded(GVoroPoint* p);
    // Frees what a record holds (star, cone, saved fan).
    static void FreeRecord(GVoroFront* f);

private:
    // The growing set as a heap with lazy removal: an entry stands while its
    // point is in the set with the score the entry was made with; the others
    // are dropped when they reach the top (or when they outnumber the live
    // ones). A point entered again with an unchanged score may leave a second
    // standing entry: it names the same point, and goes with it.
    void Enter(GVoroPoint* p);
    void Remove(GVoroPoint* p);
    static bool Stands(const GVoroGrowHeap::Entry& e);

    // Set of directed point pairs (the edges of the triangles built), keyed
    // by the points' positions in the build's point order; open addressing
    // with linear probing, removed pairs leave a tombstone until the table
    // is rebuilt.
    class EdgeSet {
    public:
        // Room for about count pairs without a rebuild.
        void Reserve(std::size_t count);
        bool Contains(const GVoroPoint* a, const GVoroPoint* b) const;
        // Asks for the slot where the pair's probe starts (the table spans
        // tens of megabytes: a lookup is a miss).
        void Ahead(const GVoroPoint* a, const GVoroPoint* b) const;
        void Insert(const GVoroPoint* a, const GVoroPoint* b);
        void Erase(const GVoroPoint* a, const GVoroPoint* b);

    private:
        static constexpr uint64_t Empty = 0, Tombstone = ~uint64_t{0};
        static uint64_t Key(const GVoroPoint* a, const GVoroPoint* b);
        static std::size_t Home(uint64_t key) { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 24); }
        std::size_t Find(uint64_t key) const;
        void Rebuild(std::size_t size);
        WorkArray<uint64_t> m_Slots;
        std::size_t m_Used = 0;  // live pairs and tombstones
    };

    struct StepState;

    // The stars' cells, in blocks that live as long as the growth: keeping a
    // star moves a pointer, on any thread, without the allocator (each
    // thread fills a store of its own). The cells do not change while the
    // triangles are built, so a star once made stays right until the end.
    class StarStore {
    public:
        // A copy of the cells, empty (not made) when no memory is left.
        GVoroStar Keep(GVoroCell* const* cells, std::size_t count);

    private:
        // Blocks of 2 MiB, in huge pages: the growth reads the stars in an
        // order of its own, all over the blocks. The first blocks are
        // smaller, each twice the one before up to 2 MiB, from the heap,
        // until the store holds 8 MiB: every worker keeps a store, and a
        // huge block is resident whole from its first star (on a small
        // cloud a huge page each made most of the run's memory, and a
        // store of a few megabytes still left most of its last one unused).
        static constexpr std::size_t BlockCells = (std::size_t(2) << 20) / sizeof(GVoroCell*);
        static constexpr std::size_t FirstCells = 4096;
        static constexpr std::size_t SmallCells = 4 * BlockCells;
        struct BlockFree {
            bool huge;
            void operator()(GVoroCell** block) const
            {
                if (huge)
                    WorkBlockGive(block, false);
                else
                    delete[] block;
            }
        };
        std::vector<std::unique_ptr<GVoroCell*[], BlockFree>> m_Blocks;
        std::size_t m_Next = FirstCells;  // the size of the next small block
        std::size_t m_Held = 0;           // the cells of the blocks so far
        GVoroCell** m_At = nullptr;
        std::size_t m_Left = 0;
    };

    class StarsAhead;
    // Ask for the lines of a point's star (when made) and of its cells: the
    // next step's centre is most often a point the step before queued.
    static void StarAhead(const GVoroFront* f);
    static void CellsAhead(const GVoroPoint* p);
    // The star of p: the one made ahead when ready, else made now (kept for
    // later steps unless a worker is making it).
    GVoroStar StarOf(GVoroPoint* p);
    bool CollectCandidates(GVoroPoint* centre, bool closing, double threshold, StepState& st);
    // The candidate's score with reference length s: s over the circumradius
    // of the centre, far and next points, times the normal agreement.
    static double Score(const GVoroPoint* centre, const GVoroCandidate& c, double s, double nullThreshold);
    double BestFan(StepState& st, std::vector<GVoroCandidate>& fan, double prevAngle, double curAngle,
                   const class GSolidAngle* cone, float& score);
    long BuildFan(GVoroPoint* centre, StepState& st, const std::vector<GVoroCandidate>& fan);
    // Whether the closed fan of a centre on a border ring crosses the hole
    // with the ring's own points, each new triangle leaving a piece of the
    // hole of at most RimPiece nodes between its two points (see
    // CloseRimHoles).
    bool FanSpansHole(const GVoroPoint* centre, const std::vector<GVoroCandidate>& fan, bool twoSides) const;
    // Takes away the triangles around the ring nodes that the map handed
    // back (pinched points) and queues their neighbourhood to grow again.
    // Returns whether any triangle was taken away.
    bool Reprocess();
    // The cells around p, walking through the faces that hold it.
    static void CellsAround(GVoroPoint* p, GVoroCell* start, std::vector<GVoroCell*>& star);
    // The triangle ring built on face f of c (only while the face carries
    // FlagHasTriangle).
    static GContTri* FaceRing(const GVoroCell* c, long f) { return c->FaceRing(f); }
    static void SetFaceRing(GVoroCell* c, long f, GContTri* t) { c->SetFaceRing(f, t); }

    GVoroTriSet& m_Set;
    double m_SizeLimit2;
    GVoroGrowHeap m_Heap;
    std::size_t m_Live = 0;
    long m_Triangles = 0;
    // Triangles built and taken away so far: a point's saved fan records
    // it, and tells so whether anything changed since.
    uint32_t m_Events = 0;
    long m_Steps = 0;
    // Set while CloseRimHoles runs; the nodes of the ring it tries.
    bool m_Rim = false;
    std::vector<GContNode*> m_RimNodes;
    // Stamp of the current growth step (see GVoroPoint::m_Growth).
    uint32_t m_Step = 0;
    // Triangles taken away by re-processing; bounded so that a region that
    // keeps pinching cannot make the build run forever.
    long m_Removed = 0;
    long m_RemoveBudget = 0;
    // Buffers kept from one growth step to the next: the candidates and
    // touched points of a step, and the fan search's stack of next
    // candidates.
    RawWorkArray<GVoroCandidate> m_CandidateBuf;
    // Faces of a closing step's collection put off until its side is known:
    // a face not yet turned to the normal, or a candidate left to score.
    struct Deferred {
        GVoroCandidate cand;
        bool oriented;
    };
    std::vector<Deferred> m_DeferredBuf;
    // The fan of a step and the candidates its building made triangles of.
    std::vector<GVoroCandidate> m_FanBuf;
    std::vector<GVoroCandidate> m_MadeBuf;
    std::vector<GVoroPoint*> m_TouchedBuf;
    std::vector<int> m_NextStack;
    // The cells of the star being collected.
    std::vector<GVoroCell*> m_StarBuf;
    StarStore m_Stars;
    std::unique_ptr<StarsAhead> m_Ahead;
    // Directed edges of the triangles built: a triangle repeating one would
    // make an edge of three triangles or two facing the same way.
    EdgeSet m_Edges;
};

// Inline: the growth asks them for every candidate face it looks at.
inline GVoroFront* GVoroGrowth::Front(const GVoroPoint* p) { return static_cast<GVoroFront*>(p->m_WorkPtr); }

// Kept on the point (see MarkSurrounded) so that a step asks it of the
// candidates' points without reading their growing records.
inline bool GVoroGrowth::Surrounded(const GVoroPoint* p) { return (p->m_Growth & 1u) != 0; }
