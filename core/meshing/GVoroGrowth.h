#pragma once
// GVoroGrowth: the state of one triangle building over a Delaunay structure
// (the triangle set it fills, the growing set ordered by score, the run's
// size limit) and its growth step: for one centre point, gather the cell
// faces around it that could be surface triangles, find a fan of them whose
// normals agree and whose circumcircles are empty, and build, save or drop
// it. Repeated over the growing set, the step spreads a surface from a seed.
#include <set>
#include <unordered_set>
#include <vector>

#include "core/meshing/GContPointAccess.h"
#include "core/meshing/GVoroFront.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GVoroPoint;
class GVoroTriSet;

class VTNCORE_API GVoroGrowth : public GContPointAccess {
public:
    GVoroGrowth(GVoroTriSet& set, double sizeLimit2) : m_Set(set), m_SizeLimit2(sizeLimit2) {}

    static GVoroFront* Front(const GVoroPoint* p);

    // Results of GrowStep: nothing built, triangles built with the centre
    // still on a border, the fan saved or the centre surrounded.
    enum { Nothing = 0, Built = 1, SavedOrClosed = 2 };
    long GrowStep(GVoroPoint* centre, bool closing, double threshold);

    // The growing set.
    void Queue(GVoroPoint* p);
    void Leave(GVoroPoint* p);
    void SetScore(GVoroPoint* p, float score);
    GVoroPoint* First() const { return m_Growing.empty() ? nullptr : *m_Growing.begin(); }
    bool Empty() const { return m_Growing.empty(); }
    long GetTriangleCount() const { return m_Triangles; }
    // How many triangles re-processing may take away in the whole build.
    void SetRemoveBudget(long budget) { m_RemoveBudget = budget; }
    long GetRemovedCount() const { return m_Removed; }

    // GContPointAccess.
    GContNode* Read(GVoroPoint* p, long& count) override;
    void Update(GVoroPoint* p, GContNode* node, long delta) override;
    void MarkInactive(GVoroPoint* p) override;

    static bool Surrounded(const GVoroPoint* p);
    // Frees what a record holds (star, cone, saved fan).
    static void FreeRecord(GVoroFront* f);

private:
    struct Less {
        bool operator()(const GVoroPoint* a, const GVoroPoint* b) const;
    };
    struct StepState;

    void CollectStar(GVoroPoint* p);
    bool CollectCandidates(GVoroPoint* centre, bool closing, double threshold, StepState& st);
    double BestFan(StepState& st, std::vector<GVoroCandidate>& fan, double prevAngle, double curAngle,
                   const class GSolidAngle* cone, float& score);
    long BuildFan(GVoroPoint* centre, StepState& st, const std::vector<GVoroCandidate>& fan);
    // Takes away the triangles around the ring nodes that the map handed
    // back (pinched points) and queues their neighbourhood to grow again.
    // Returns whether any triangle was taken away.
    bool Reprocess();
    // The cells around p, walking through the faces that hold it.
    static void CellsAround(GVoroPoint* p, GVoroCell* start, std::vector<GVoroCell*>& star);

    GVoroTriSet& m_Set;
    double m_SizeLimit2;
    std::set<GVoroPoint*, Less> m_Growing;
    long m_Triangles = 0;
    // Stamp of the current growth step (see GVoroFront::touchStamp).
    uint32_t m_Step = 0;
    // Triangles taken away by re-processing; bounded so that a region that
    // keeps pinching cannot make the build run forever.
    long m_Removed = 0;
    long m_RemoveBudget = 0;
    // Directed edges of the triangles built: a triangle repeating one would
    // make an edge of three triangles or two facing the same way.
    struct EdgeHash {
        std::size_t operator()(const std::pair<const GVoroPoint*, const GVoroPoint*>& e) const
        {
            return std::hash<const void*>()(e.first) * 1000003u ^ std::hash<const void*>()(e.second);
        }
    };
    std::unordered_set<std::pair<const GVoroPoint*, const GVoroPoint*>, EdgeHash> m_Edges;
};
