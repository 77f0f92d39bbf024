#pragma once
// HoleFillBatch: border loops that share no vertex, collected one after the
// other by the hole driver and then filled flat side by side: the calling
// thread fills the longest, the workers the other long ones. A flat fill of
// one loop only links its own border triangles, makes triangles on its own
// vertices and reads the fans around them, so loops without a common vertex
// neither see each other's fills nor change each other's collection: each
// gets the triangles it gets alone. Those are entered in the mesh's table
// loop after loop, in the order the loops were kept, so the table is the one
// that filling each loop as soon as it is collected gives.
#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

#include "core/meshedit/HoleEdgeSet.h"
#include "core/meshedit/HolePointerSet.h"
#include "core/meshedit/VtnContTriExtList.h"

class GPolyhedron;
class GTriangle1;
class GVertex1;
class HolePinches;

class HoleFillBatch {
public:
    // Loops of more nodes than this are worth a task of their own; shorter
    // ones are filled by the calling thread.
    static constexpr unsigned long kWorthATask = 128;

    // A loop as collected, with the fan edges its walk met.
    struct Loop {
        VtnContTriExtList nodes;
        std::vector<HoleFanEdge> fans;
    };

    // The flat fill's settings (FillContourPiecesWithEdges with curvature 0
    // and no search structure).
    HoleFillBatch(GPolyhedron& mesh, double wall, float limitLength, char unconditional);
    // Waits for any loop still being filled (after an error) and registers
    // every triangle made, so that no linked triangle is left out of the
    // table.
    ~HoleFillBatch();
    HoleFillBatch(const HoleFillBatch&) = delete;
    HoleFillBatch& operator=(const HoleFillBatch&) = delete;

    // An empty loop to collect the next one into; it stays open until the
    // next Open, Keep or Fill, and is dropped unless kept.
    Loop& Open();
    // The open loop has a vertex in common with a kept one.
    bool Shares() const;
    // The open loop joins the kept ones.
    void Keep();
    bool Empty() const { return m_Kept == 0; }
    // Nodes of the kept loops.
    size_t Nodes() const { return m_Nodes; }
    // Fills every kept loop (pinches as for FillContourPiecesWithEdges, made
    // before the first fill) and registers their triangles, loop after loop;
    // then nothing is kept. The first error of a fill is raised once every
    // loop's triangles are registered.
    void Fill(const HolePinches* pinches);

private:
    class Task;
    struct Job;

    // Fills job's loop on the calling thread; errors are kept in the job.
    void Run(Job& job, bool registered);
    // Waits for the submitted jobs and registers what every kept job made.
    void Finish();

    GPolyhedron& m_Mesh;
    double m_Wall;
    float m_LimitLength;
    char m_Unconditional;
    const HolePinches* m_Pinches = nullptr;
    std::vector<std::unique_ptr<Job>> m_Jobs;  // the kept ones first, then spares
    size_t m_Kept = 0;
    bool m_Open = false;  // m_Jobs[m_Kept] holds the open loop
    size_t m_Nodes = 0;
    HolePointerSet<GVertex1> m_Vertices;  // of the kept loops
};
