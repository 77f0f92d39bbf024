#pragma once
// CompareInspectStruct: one inspection of a measured cloud against a
// reference mesh, shared by its comparison tasks (ComparePoint, one slice of
// consecutive points each). A task matches each point of its slice with the
// reference and writes the match into the point's own slot; in mode 2 it
// also gives its points their deviation. The matches are applied to the
// reference vertices (mode 1) after the wait, in point order, so the values
// are the same on any number of workers.
#include <cstdint>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnThreadFunc.h"

class GCloud;
class GPolyhedron;
class GTriangle1;
class GTriangle1SearchOctree;
class Thermometer;

class VTNCORE_API CompareInspectStruct {
public:
    // The match of one measured point, as the result needs it.
    struct Match {
        GTriangle1* triangle = nullptr;  // null: no part in the result
        GPointDouble flat;               // the flat projection on the triangle
        float deviation = 0.0f;          // also set for a point beyond reach
        bool reached = false;            // a deviation was computed
    };

    class ComparePoint : public VtnThreadFunc {
    public:
        ComparePoint(CompareInspectStruct* job, const long range[2], float fraction, Thermometer* progress);
        ~ComparePoint() override;
        void Run() override;
        // The slice as positions of the job's space order (m_Order).
        void RunInSpaceOrder();

        CompareInspectStruct* m_Job;
        long m_First, m_Last;
        GCloud* m_Projections;
        GCloud* m_Compensated;
        float m_Min, m_Max;
    };

    CompareInspectStruct(GCloud* working, GTriangle1SearchOctree* search, float reach, float reach2,
                         long ignoreBorder, long mode, float offset, float maxDistance, GCloud* projections,
                         GCloud* compensated, Thermometer* progress);
    ~CompareInspectStruct();
    CompareInspectStruct(const CompareInspectStruct&) = delete;
    CompareInspectStruct& operator=(const CompareInspectStruct&) = delete;

    // Cuts the points into one slice per worker, runs the tasks, waits
    // (rethrowing a task's exception) and merges their clouds and extremes
    // in task order. In mode 1, then applies the matches to result, a mesh
    // whose vertices start with 2e37.
    void Run(GPolyhedron* result);

    // The nearest reference triangle of a point, as the search answers.
    struct Nearest {
        GTriangle1* triangle = nullptr;
        long location = -1;
        double squared = 1e38;
    };
    Nearest FindNearest(const GPointDouble& p) const;

    // Step of one point: its match, its compensated point and projection
    // into the given clouds (either may be null). Returns whether the point
    // takes part in the result, with its deviation and match. nearest: the
    // point's nearest triangle when already found (else searched here).
    bool MatchPoint(const GPointDouble& p, GCloud* projections, GCloud* compensated, Match& match,
                    const Nearest* nearest = nullptr) const;

    // The barycentric weights of y in t; a triangle without area gives its
    // whole weight to the corner nearest y.
    static void Weights(const GTriangle1& t, const GPointDouble& y, double b[3]);

    GCloud* m_Working;
    GTriangle1SearchOctree* m_Search;
    float m_Reach, m_Reach2;
    long m_IgnoreBorder;
    long m_Mode;
    float m_Offset;
    float m_MaxDistance;
    GCloud* m_Projections;
    GCloud* m_Compensated;
    Thermometer* m_Thermometer;
    float m_Min, m_Max;
    std::vector<Match> m_Matches;  // mode 1: one slot per point
    // When set (no output clouds), the working cloud's point indices in
    // space order, and their points in that order; the tasks' slices are
    // then positions in it.
    std::vector<uint32_t> m_Order;
    std::vector<GPointDouble> m_Ordered;

private:
    void OrderPoints();
};
