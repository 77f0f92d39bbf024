#pragma once
// DlgBestCircleTab: the "Circle" page of the best shape dialog. A circle, or
// the circularity (roundness) of a circular section, fitted with the worst
// points left out, keeping the points mostly inside, on both sides or
// mostly outside. The probe compensation grows or shrinks the circle by the
// probe radius and may move it along its axis; "Next solution" walks the
// nine (radius side, axis side) pairs.
#include <vector>

#include "app/commands/alignment/DlgBestShapeInputs.h"
#include "core/polyline/GMultiLine.h"

class DlgBestCircleTab : public DlgBestShapeInputs {
public:
    enum : int {
        IDD = 372,
        IDC_GROUP_SIDE = 1412,
        IDC_INSIDE = 1413,
        IDC_BOTH = 1414,
        IDC_OUTSIDE = 1415,
        IDC_CIRCULARITY = 1435
    };
    enum : int { IdsCircularityText = 576, IdsBestCircularity = 577 };

    explicit DlgBestCircleTab(DlgBestShape* host);

    int ShapeKind() override { return 1; }
    DMultiLine* FitShape(GCloud* cloud, DCloud* kept, DCloud* eliminated, int index, int* error,
                         int reserved) override;
    void UpdateResult() override;
    void NextSolution() override;
    void AddLabelInfo(DlgGenericLabel* label, unsigned index) override;
    void DoDataExchange(VtnDataExchange& dx) override;

    void OnForceRadiusCircle();
    void OnCircularity();
    void OnBestSide();

    // The probe compensation of one circle: 1 when refused (inner side with
    // a probe larger than the radius), else 0.
    static int Compensate(short radiusSide, short axisSide, double p, const GVector3& axis, double& radius,
                          GPointDouble& centre, GMultiLine& outline);

    int m_BestSide = 1;
    int m_Circularity = 0;
    float m_Deviation = 0.0f;
    short m_RadiusSide = 1;
    short m_AxisSide = 0;
    GMultiLine m_Outline;
    unsigned m_LastFlags = 0;

    struct Shape {
        double values[4] = {0, 0, 0, 0};  // circularity, external, internal, medium radius
        double fittedRadius = 0.0;
        GVector3 snappedAxis;
        GPointDouble centre;  // world
        GVector3 axis;        // world
        GMultiLine outline;   // world
        unsigned long kept = 0;
    };
    std::vector<Shape> m_Shapes;

protected:
    double FitRadiusFor(double typed) override;

private:
    // The circularity fit: values are circularity, external, internal and
    // medium radius; 0 on success.
    long FitCircularity(GCloud* cloud, unsigned count, GPointDouble& centre, GVector3& axis, double values[4],
                        unsigned flags, GMultiLine* outline, DCloud* eliminated, DCloud* kept);
};
