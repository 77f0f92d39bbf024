#pragma once
// Matrix3x4BestFit: the working types of the multi-entity best fit behind
// Matrix3x4::BestFitInit, BestFitCompute and BestFitEnd. Preparation hangs
// on every entity (its GComp attachment) the sample cloud with its normal
// table and, for meshes, a triangle search; a computation wraps each entity
// in an Entity record, draws samples from it and looks for their
// counterparts on the others, and fits rigid motions to the pairs, one
// entity onto the reference (types 0, 2) or all together over the overlap
// graph (type 1).
#include <cstdint>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnThreadFunc.h"

class CloudOctree;
class GCloud;
class GComp;
class GMultiLine;
class GPolyhedron;
class GTriangle1Search;
class GTriangle1SearchOctree;
class Thermometer;

class VTNCORE_API Matrix3x4BestFit {
public:
    class Cluster;
    class Context;

    // What a prepared mesh carries: its sample cloud (null when the mesh is
    // only a target; the cloud's attachment is its normal table) and its
    // triangle search.
    struct MeshData {
        GCloud* m_SampleCloud = nullptr;
        GTriangle1SearchOctree* m_Search = nullptr;
    };

    // The sampling task of one entity of the list.
    class VTNCORE_API Init : public VtnThreadFunc {
    public:
        Init(GComp* entity, long index, long type, long referenceOnly, float meshStep, float spacing, float fraction,
             Thermometer* parent);
        void Run() override;

        GComp* m_Entity;
        long m_Index;
        long m_Type;
        long m_ReferenceOnly;
        float m_MeshStep;
        float m_Spacing;
    };

    // One overlap sample that found matches. The entity indices are plain
    // fields (never stored): the colour word's 7-bit value component cannot
    // tell more than 127 entities apart.
    struct PointGroup {
        GPointDoubleCol m_Sample;            // in its own entity's coordinates
        long m_SampleEntity = -1;
        std::vector<GPointDoubleCol> m_Matches;  // each in the coordinates of its entity
        std::vector<long> m_MatchEntities;
    };

    // The record of one entity for one computation.
    class VTNCORE_API Entity {
    public:
        Entity(GComp* entity, Matrix3x4* matrix, Matrix3x4* inverse, long index, Context* context);
        ~Entity();
        Entity(const Entity&) = delete;
        Entity& operator=(const Entity&) = delete;

        // Mesh, triangle search, sample cloud, octree, walk, point count and
        // kind from the entity and its attachment.
        void Bind();
        // Sample i in the common frame; normal points at buffer when a
        // normal is known, else null. 1 when the octree walk is exhausted
        // (i is then the point count), else 0.
        long GetSample(long& i, GVector3*& normal, GVector3& buffer, GPointDoubleCol& point);
        // Looks for the counterpart of a sample (common frame) on this
        // entity: 1 with a new point into *match (common frame, the caller's)
        // when found, else 0 and *match null.
        long FindMatch(const Context* context, const GPointDouble& sample, long sourceKind, const GVector3* normal,
                       GPointDouble** match);
        // Overlap sampling: point groups, sampled count and overlap row.
        void SampleOverlap();
        // Resets the walk before a pass in walk mode.
        void ResetWalk();
        void RefreshInverse();

        GComp* m_Entity;
        Matrix3x4* m_Matrix;
        Matrix3x4 m_Saved;
        Matrix3x4* m_Inverse;
        GPolyhedron* m_Mesh = nullptr;
        GTriangle1Search* m_Search = nullptr;
        GCloud* m_SampleCloud = nullptr;
        CloudOctree* m_Octree = nullptr;
        long m_Walk = 0;
        uint32_t m_PointCount = 0;
        long m_Kind = -1;
        GMultiLine* m_Polyline = nullptr;
        long m_Index;
        Context* m_Context;
        Cluster* m_Cluster = nullptr;
        float* m_Row = nullptr;               // owned by the context's row table
        std::vector<PointGroup*> m_Groups;    // owned
        long m_SampledCount = 0;
        float* m_Rms = nullptr;
        float* m_Mean = nullptr;
    };

    // The settings and tables of one computation.
    class VTNCORE_API Context {
    public:
        Context() = default;
        // A copy with private copies of the overlap rows (the pairwise fit
        // works on one); it owns neither records nor clusters.
        Context(const Context& other);
        ~Context();
        Context& operator=(const Context&) = delete;

        std::vector<GComp*> m_Entities;
        std::vector<Matrix3x4*> m_Matrices;
        float m_Distance = 0.0f;
        float m_ProbeRadius = 0.0f;
        long m_Type = 0;
        TableSimpleOf<GPointDouble>* m_TargetsOut = nullptr;
        TableSimpleOf<GPointDouble>* m_SourcesOut = nullptr;
        long m_StepIndex = 0;
        long m_TimeMode = 0;
        Thermometer* m_Progress = nullptr;
        long m_Attraction = 0;
        double m_Distance2 = 0.0;
        std::vector<float*> m_Rows;          // owned
        std::vector<Entity*> m_Records;      // owned by the original only
        std::vector<Matrix3x4*> m_Inverses;  // the inverse table's matrices
        std::vector<Cluster*> m_Clusters;    // owned by the original only
        bool m_OwnsRecords = true;
    };

    // Entities that move as one body.
    class VTNCORE_API Cluster {
    public:
        // Made from one record: takes its row copy, groups and sampled
        // count, the next position; joins the context's table.
        Cluster(Entity* record, Context* context);
        ~Cluster();
        Cluster(const Cluster&) = delete;
        Cluster& operator=(const Cluster&) = delete;

        bool Holds(long entityIndex) const;
        bool HoldsReference() const { return Holds(0); }
        // The motion m applied to the moving side: inverted onto b's
        // entities when a holds entity 0, else onto a's.
        static void ApplyMotion(Cluster& a, Cluster& b, Matrix3x4 m);
        static void RestoreSaved(Cluster& a, Cluster& b);
        // Moves other rigidly onto this cluster from other's point groups.
        void PreAlign(Cluster& other);
        // Joins the two into the one with the smaller position and deletes
        // the other; returns the one kept.
        Cluster* Merge(Cluster& other);

        std::vector<long> m_Indices;
        std::vector<Entity*> m_Records;
        Context* m_Context;
        std::vector<float> m_Row;  // overlap with each cluster, by position; empty when none
        long m_Position;
        long m_SampleCount;
        std::vector<PointGroup*> m_Groups;  // owned
    };

    // The iterative closest-point loop moving cluster a onto cluster b (the
    // side holding entity 0 stays). Always 0.
    static long FitClusters(Context* context, Cluster* a, Cluster* b, int budgetMs, Thermometer* parent);
    // Applies a motion through the overlap graph from start, never entering
    // fixed (-1: none; then only consumed, negative edges are followed and
    // the inverses are left alone).
    static void PropagateMotion(std::vector<Matrix3x4*>& matrices, long& start, long& fixed, Matrix3x4 motion,
                                std::vector<Matrix3x4*>& inverses, const std::vector<float*>& rows);
    // Type 1: the overlap graph, dangling entities, cluster merges and the
    // simultaneous iteration.
    static void ComputeGraph(Context& context, int64_t startMs, Thermometer* progress);
    // The cloud of a polyline for the search: points 1/200 of the bounding
    // box diagonal apart along the segments.
    static void Densify(const GMultiLine& polyline, GCloud& cloud);
    // The normal table a sample cloud gets, with its leaf normals.
    static void MakeNormalTable(GCloud& cloud, float spacing);
    // The time budget of a computation from the time spent so far.
    static int Budget(int64_t elapsedMs, long timeMode);
    // Frees what the preparation attached to one entity: 0, or throws.
    static void Release(GComp* entity);
};
