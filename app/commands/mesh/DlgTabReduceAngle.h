#pragma once
// The "Angle" page of the polyhedron reduction: a target number of vertices,
// typed or as a reduction rate, and the smallest angle the swap passes may
// create.
#include "app/commands/mesh/DlgTabReduce.h"

class VtnDataExchange;

class DlgTabReduceAngle : public DlgTabReduce {
public:
    enum {
        IDD = 801,
        IdRate = 1851,
        IdRateMode = 1881,
        IdCountMode = 1882,
        IdVertexTarget = 1883,
        IdTriangleTarget = 1884,
        IdMinAngle = 1885,
        IdTriangleLabel = 1886,
        IdInfo = 1888,
        IdPercent = 242,
        IdThinTriangles = 1788,
    };
    // The parallelism tolerance handed to the swap passes while sharp
    // triangles are allowed.
    static constexpr float kSharpTolerance = 0.006f;

    explicit DlgTabReduceAngle(DlgReducePolyhedron* owner);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;

    // Shows the controls of the chosen mode (rate or vertex count).
    void ShowMode();
    // Enables the minimum angle only while sharp triangles are refused and
    // resets it (0.006 when allowed, 10 degrees when not).
    void ApplySharpRule();
    void LoadSettings();
    void SaveSettings();

    int m_TauxReduction = 0;
    int m_TypeReduce = 0;
    int m_NbTrianglesCibles = 0;
    int m_ThinTriangles = 1;
    float m_ReorgMinAngle = kSharpTolerance;
    int m_VertexTarget = 0;  // not stored
};
