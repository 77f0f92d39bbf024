#pragma once
// DCloud: the display component of one GCloud. This is its least form: it owns
// the entity, copies, transforms, picks by kind and keeps its project-file
// record; its drawing comes with the display components.
#include "core/cloud/GCloud.h"
#include "scene/VtnDCompApi.h"
#include "scene/components/DEntityComp.h"

class VTNDCOMP_API DCloud : public DEntityComp<GCloud> {
public:
    DCloud() = default;
    explicit DCloud(GCloud* entity) : DEntityComp<GCloud>(entity) {}
    DCloud(const DCloud& other) : DComp(other), DEntityComp<GCloud>(other) {}

    DComp* GetCopy() const override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    using DComp::IsSelected;
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
};
