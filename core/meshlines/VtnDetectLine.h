#pragma once
// VtnDetectLine: interactive tracing of feature lines (sharp edges, ridges,
// valleys) on a triangle mesh. Each clicked vertex becomes a node; between
// consecutive nodes the detector finds the cheapest path over the mesh's
// vertex graph, weighted by the surface curvature (scanned meshes) or by the
// dihedral angle between triangles (meshes made from CAD models), and
// preferring to go straight on. Validation turns the current line into a
// group of polylines handed to the caller.
//
// While a detector lives every vertex of its mesh carries the detector's
// record on its work pointer: the mesh serves one detector at a time, must
// not change meanwhile and must outlive it. No operation throws: each
// answers with a code, codes from 100 (or from -100 down) naming the stage
// of an unexpected failure.
#include <cstdint>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GVertex1;
class Thermometer;

class VTNCORE_API VtnDetectLine {
public:
    // Detection modes.
    enum { Curvature = 0, SharpEdges = 1, Automatic = 2 };
    // Path modes.
    enum { SignedCurvature = 0, UnsignedCurvature = 1, ShortestDistance = 2 };
    // Search flag bits.
    enum { FlagStrongFlatPenalty = 1, FlagStraightAvoidPlanar = 2 };

    // status: 0 ready; 1 no mesh or the search structure failed; 2 the
    // vertex-to-triangle links failed; 3 the curvatures failed; 4 the vertex
    // records failed. A failed detector may only be destroyed.
    VtnDetectLine(GPolyhedron* mesh, long* status, Thermometer* progress);
    virtual ~VtnDetectLine();
    VtnDetectLine(const VtnDetectLine&) = delete;
    VtnDetectLine& operator=(const VtnDetectLine&) = delete;

    // Level 0 resets the search labels; 1 also reopens every vertex as a
    // candidate and clears band marks, branch counts and the band counter;
    // 2 also clears the validated marks. 0, or 1 on failure.
    long StartNewDetection(long level);
    // The candidate region (see the source). -1 when the seed has no record
    // or on failure.
    long ComputeCandidateVertex(GVertex1* seed, float* threshold, bool* sameSign, float* radius, bool reset,
                                TableSimpleOf<GVertex1>* out);
    void SetVertexCandidate(TableSimpleOf<GVertex1>& list, bool value, bool all);
    void GetAllVertexCandidate(bool value, TableSimpleOf<GVertex1>& out);
    // -1 no record; 2 a node; 3 band mark; 4 validated mark; 1 candidate; 0.
    long GetInfoVertex(GVertex1* v);

    // position 0 prepends, >= node count appends, 1 .. count - 1 inserts
    // between two nodes, -1 refines the path the vertex lies beside.
    // 0 path made; 1 first node; 2 no vertex; 3 already a node; 5 an end
    // could not be drawn onto a validated line; 6 no path; 7 cancelled;
    // 8 no band mark; 19 no path with that band; 100 and up failures.
    long AddNewNode(GVertex1* v, long position, long pathMode, GMultiLine*& out, Thermometer* progress, long flags,
                    float snap);
    // 0 moved; 1 fewer than 2 nodes; 2 from is not a node; 3 to is null;
    // 4 to is a node; 5 no path reaches to (the node stays).
    long MoveNode(GVertex1* from, GVertex1* to, Thermometer* progress, long unused, float snap);
    // 0 closed (out = the closing line); 1 no node; 2 cancelled; 3 a null
    // node; 4 no path; 11 search failure; 12 building or drawing failed.
    long MakeClosedLine(long pathMode, GMultiLine*& out, Thermometer* progress, long flags, float snap);
    // 0 validated (out = the new group); 1 no path; 13 smoothing failed;
    // 14 projection failed.
    long ValidateCurrentLine(bool chain, bool smooth, bool withClosingLine, TableSimpleOf<GMultiLine>*& out);
    // how: 1 removes table entries, 2 deletes objects, 3 both.
    long DeleteNode(GVertex1* v, long how);
    long DeletePartCurrentLine(GMultiLine* path, long how, char* unused);
    long DeleteValidatedLine(long index, long how, long& count);
    long DeleteData(long level);
    // Traces a line from one vertex in both directions (ramification 0) or
    // along all its branches (1). The number of paths, or a negative code;
    // out lends the paths, which the detection keeps and frees.
    long CreateLineFromOneNode(GVertex1* seed, long ramification, long pathMode, TableSimpleOf<GMultiLine>& out,
                               Thermometer* progress, long flags, float snap);

    GPolyhedron* m_Mesh;
    double m_Tolerance;                      // a quarter of the mean edge length
    TableSimpleOf<GVertex1> m_Nodes;         // the current line's nodes, in order
    TableSimpleOf<long> m_NodeIds;           // owned: node count when each was stored
    long m_BandCounter;
    TableSimpleOf<GMultiLine> m_Paths;       // owned: path i joins node i to i + 1
    TableSimpleOf<long> m_PathModes;         // owned
    TableSimpleOf<long> m_PathBands;         // owned
    GMultiLine m_ClosingLine;
    // Owned group tables with their polylines: a caller that keeps a
    // polyline beyond the detector takes it out of its group.
    TableSimpleOf<TableSimpleOf<GMultiLine>> m_ValidatedLines;
    long m_DetectionMode;
    long m_CurvatureMode;  // 1 curvature-weighted, 0 dihedral-weighted

    // The per-vertex record hung on each vertex's work pointer.
    struct Record {
        unsigned char candidate;
        long band;
        long validated;
        unsigned long branches;
        unsigned char reached;
        float cost;
        GVertex1* predecessor;
        GVertex1* vertex;
        float k0;
        float k2;  // 2e37: no value
        unsigned char positive;
        unsigned long ringStart;  // into m_Ring and m_Weights
        unsigned long ringCount;
    };
    static Record* RecordOf(const GVertex1* v);
    // The ring of v in fan order and the weight of each edge to it: the
    // absolute cosine between the two triangles along the edge, 2 on a
    // border edge.
    GVertex1* const* Ring(const Record& r) const { return m_Ring.data() + r.ringStart; }
    const float* Weights(const Record& r) const { return m_Weights.data() + r.ringStart; }

    // Sets and returns the curvature mode for a search starting at v.
    long ComputeTypeOfDetection(GVertex1* v);
    // The cost of reaching n through x (exposed for tests).
    float StepCost(GVertex1* x, GVertex1* n, float weight, GVertex1* start, float l, long pathMode,
                   long flags) const;
    // The curvature scale of a search from s to e (null without target).
    float SearchScale(GVertex1* s, GVertex1* e) const;

private:
    long Search(GVertex1* s, GVertex1* e, long pathMode, Thermometer* progress, long flags);
    long BuildPath(GVertex1* s, GVertex1* e, long& band, GMultiLine* line);
    long DrawEndOnValidated(GMultiLine& path, int end, float snap);
    long DrawBothEnds(GMultiLine& path, float snap);
    void ClearBand(long band);
    void SpreadBand(GVertex1* p, GVertex1* s, GVertex1* e, long band);
    GVertex1* MeshVertexUnder(const GVertex* point) const;
    long NodeIndex(const GVertex1* v) const;
    void StoreNode(GVertex1* v, unsigned long at);
    void StorePath(GMultiLine* path, long mode, long band, unsigned long at);
    void RemovePathEntries(unsigned long index, bool deleteObjects, bool removeEntries);
    void RemoveUnusedNodes();
    long AddAtEnd(GVertex1* v, bool prepend, long pathMode, GMultiLine*& out, Thermometer* progress, long flags,
                  float snap);
    long InsertInPath(GVertex1* v, long position, long pathMode, Thermometer* progress, long flags);
    long RemakeAround(unsigned long k, GVertex1* at, Thermometer* progress, float snap, bool& found);
    long CountBranches(GVertex1* root);
    long Trace(GVertex1* seed, long ramification, long pathMode, unsigned long threshold);
    void JoinBranches(long pathMode);

    std::vector<Record> m_Records;
    // Scratch of the search's open list, one entry per record: the place in
    // the list and in the heap (kNotOpen outside the list).
    std::vector<uint32_t> m_OpenPlace;
    std::vector<uint32_t> m_OpenHeap;
    // The records the searches since the last reset reached: only the
    // search writes their search labels, so a reset of level 0 need not
    // visit the others.
    std::vector<uint32_t> m_Reached;
    std::vector<GVertex1*> m_Ring;
    std::vector<float> m_Weights;
    // Line ends met while tracing from one node.
    std::vector<GVertex1*> m_LineEnds;
};
