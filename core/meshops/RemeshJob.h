#pragma once
// RemeshJob: one comparison of a reference cloud with a mesh, shared by the
// comparison tasks. Each reference point within tolerance of the mesh adds
// its barycentric weights to the vertex values and its weighted deviation
// to the vertex records; a point matched inside a triangle is filed in the
// triangle's record. The tasks write only under the job's lock.
#include "core/runtime/GPointDouble.h"
#include "platform/system/VtnCriticalSection.h"

class GCloud;
class GPolyhedron;
class GTriangle1Search;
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
    VtnCriticalSection m_Lock;

    // Resets the vertex values, runs one task per pool worker over the
    // reference, waits, and turns the deviation sums into means. An
    // exception of a task is raised again here.
    void Run();
    // The matching of the points first to last - 1.
    void ComparePoints(unsigned long first, unsigned long last, Thermometer* progress);
};
