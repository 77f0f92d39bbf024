#pragma once
// DPatch: one range of consecutive points of its patch group's cloud, drawn
// in its own colour and shown, hidden and selected like a component. Only
// project files of an earlier layout hold patches (blocks 5 and 6); a patch
// whose parent is not a patch group draws nothing. The points go into the
// component's display lists once (the full drawing and the moving or second
// layer) and are called from them until the lists are deleted.
#include <cstdint>

#include "scene/VtnDCompApi.h"
#include "scene/document/DComp.h"

class DPatchGroup;

class VTNDCOMP_API DPatch : public DComp {
public:
    // Inserts itself into the group with the group's aspect; its range
    // starts at the cloud's current point count, empty.
    explicit DPatch(DPatchGroup& group);
    DPatch(const DPatch& other);

    DComp* GetCopy() const override;
    int Display(short still, OpenGLScene* view) override;
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view) override;
    void SetShadingType(RepresentationType mode) override;
    void SetCloudDensity(float density) override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    // The points drawn, [first, end) clamped to the cloud of count points,
    // and the step between them for a budget: count / budget, or every
    // point (step 1) when the range holds fewer than budget.
    struct Range {
        unsigned long first, end, drawn;
        double step;
    };
    static Range PointsToDraw(uint32_t first, uint32_t count, unsigned long cloudSize, unsigned long budget);

    GPointDouble m_BoxMin, m_BoxMax;
    uint32_t m_FirstPoint;
    uint32_t m_PointCount;

private:
    DPatchGroup* Group() const;
    // The points relative to the cloud's origin.
    void DrawPlain(DPatchGroup& group, bool still, const GPointDouble& origin);
    void DrawLit(DPatchGroup& group, bool smooth, const GPointDouble& origin);
    // Calls the list when it is valid, else compiles it while drawing.
    template <class Draw>
    static void CallOrCompile(uint32_t& list, Draw draw);
};
