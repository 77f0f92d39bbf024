#pragma once
// DPatchGroup: a point cloud split into consecutive ranges, each a DPatch
// child of the group. Made only by the project reader for block 5; the
// cloud is the DCloud part's and is drawn only through the patches.
#include "scene/VtnDCompApi.h"
#include "scene/components/DCloud.h"
#include "scene/document/DGroup.h"

class VTNDCOMP_API DPatchGroup : public DGroup, public DCloud {
public:
    DPatchGroup();
    DPatchGroup(const DPatchGroup& other);
    ~DPatchGroup() override;

    // Every operation is written out here: both parts override many of
    // them, and the group's rule says which part answers.
    void SetColors(unsigned long color) override { DCloud::SetColors(color); }
    void SetColors(float r, float g, float b) override { DCloud::SetColors(r, g, b); }
    DComp* GetCopy() const override;
    int Display(short still, OpenGLScene* view) override;
    int DeleteDisplayList() override;
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view) override
    {
        return DGroup::GetBoundingBox(min, max, mode, view);
    }
    void SetVisible(bool undo, const OpenGLScene* view) override;
    void SetInvisible(bool undo, const OpenGLScene* view) override { DGroup::SetInvisible(undo, view); }
    void OnSceneSplit(const OpenGLScene* view) override { DGroup::OnSceneSplit(view); }
    void OnSceneRemoved(const OpenGLScene* view) override { DGroup::OnSceneRemoved(view); }
    int SetObjectColor(unsigned long color, unsigned long match, unsigned int flags) override;
    unsigned long GetColor(unsigned int flags) override;
    void Invert() override { DCloud::Invert(); }
    void SetShadingType(RepresentationType mode) override { DGroup::SetShadingType(mode); }
    void SetCloudDensity(float density) override { DCloud::SetCloudDensity(density); }
    VtnString GetProperty(int i) override { return DCloud::GetProperty(i); }
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    // Its record is a group's: read in place, never as a cloud's.
    bool ReadsDetached() const override { return false; }
    GGroup* GetGComp(int, int, int) override { return nullptr; }
    int IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask) override
    {
        return DCloud::IsSelected(polygon, mode, visKind, selKind, kindMask);
    }
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override
    {
        return DGroup::IsSelected(pick, visKind, selKind, includeTemp);
    }
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    bool m_NormalsOriented;
    bool m_NormalsInverted;
    uint32_t m_Color2;
};
