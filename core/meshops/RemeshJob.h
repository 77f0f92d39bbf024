#pragma once
// RemeshJob: one comparison of a reference cloud with a mesh, shared by the
// comparison tasks. Each reference point within tolerance of the mesh adds
// its barycentric weights to the vertex values and its weighted deviation
// to the vertex records; a point matched inside a triangle is filed in the
// triangle's record. The tasks only find each point's match, into a slot of
// its own; the matches take effect afterwards in point order, each vertex and
// each triangle record taken by one owner that goes through every match in
// turn, so the outcome is the same bit for bit on any number of workers.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/WorkArray.h"
#include "platform/system/VtnCriticalSection.h"

class GCloud;
class GPolyhedron;
class GTriangle1;
class GTriangle1Search;
class GVertex1;
class Thermometer;

class RemeshJob {
public:
    GPolyhedron* m_Mesh = nullptr;
    GCloud* m_Reference = nullptr;
    GTriangle1Search* m_Search = nullptr;
    bool m_Restrict = false;
    float m_Tolerance = 0.0f;
    GCloud* m_BorderOut = nullptr;  // points matched on the free border, may be null
    GCloud* m_InsideOut = nullptr;  // points matched inside, may be null
    Thermometer* m_Thermo = nullptr;
    VtnCriticalSection m_Lock;  // the shared read buffer of a disk-backed cloud

    // Resets the vertex values, runs one task per pool worker over each
    // block of the reference (each task takes runs of points as it goes),
    // waits, applies the block's matches, and turns the deviation sums into
    // means. An exception of a task is raised again
    // here; without a search structure (no memory was left to build it)
    // E_NotEnoughMemory.
    void Run();
    // The matching of runs of the block's points, taken one after the
    // other by the tasks, until none is left.
    void CompareRuns(Thermometer* progress);

    // The wall time spent in comparisons, process-wide, since the last
    // reset: what a Timer scope adds on leaving. The caller puts the search
    // structure's building and release in the scope with Run, so that this
    // is the comparison's whole time, apart from the rest of a remeshing.
    // Beside it the processor time of the whole process in those scopes
    // (every thread's), which shows what the work costs apart from how many
    // processors it was given.
    static double ComparisonSeconds();
    static double ComparisonProcessorSeconds();
    static void ResetComparisonSeconds();
    class Timer {
    public:
        Timer();
        ~Timer();
        Timer(const Timer&) = delete;
        Timer& operator=(const Timer&) = delete;

    private:
        std::chrono::steady_clock::time_point m_Start;
        uint64_t m_Processor;
    };

private:
    // Where a reference point lands: its triangle (null: skipped), the
    // barycentric weights of its foot point, the deviation from the foot
    // point, and whether it lies on the free border.
    // The owners of the vertices it adds to (NoOwner where its weight is
    // too small) and of the triangle's record, among m_Owners.
    // Plain data: the block's slots are left unset when made (each is
    // written whole by the task that matches its point, on the workers).
    struct Match {
        GTriangle1* t;
        double w[3];
        double d[3];
        bool border;
        uint8_t owner[3];
        uint8_t recordOwner;
    };
    static constexpr uint8_t NoOwner = 0xff;
    static constexpr Match NoMatch = {nullptr, {0, 0, 0}, {0, 0, 0}, false, {NoOwner, NoOwner, NoOwner}, NoOwner};
    static constexpr unsigned long RunLength = 256;  // points a task takes at a time
    // The block's matches, by point; its memory kept between the passes.
    KeptRawWorkArray<Match> m_Matches;
    unsigned long m_First = 0;     // the block's first point
    unsigned long m_Last = 0;      // the block's end
    std::atomic<unsigned long> m_Next{0};  // the next run of points to take
    unsigned m_Owners = 1;                 // how many share out the application

    // Which of the m_Owners a vertex belongs to: by the page it lies in, so
    // that an owner's vertices keep to its own cache lines.
    uint8_t OwnerOf(const GVertex1* v) const;
    // What owner adds from the block's matches, in point order.
    void ApplyOwned(unsigned owner);
    // The clouds of the matched points, in point order.
    void CollectMatched();
    // The matching of the points first to last - 1 (within the block being
    // compared).
    void ComparePoints(unsigned long first, unsigned long last);

    static std::atomic<uint64_t> s_ComparisonNanoseconds;
    static std::atomic<uint64_t> s_ComparisonProcessorNanoseconds;
};
