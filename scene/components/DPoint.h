#pragma once
// DPoint: the display component of one GPointComp. This is its least form: it owns
// the entity, copies, transforms, picks by kind and keeps its project-file
// record; its drawing comes with the display components.
#include "core/runtime/GPointComp.h"
#include "scene/VtnDCompApi.h"
#include "scene/components/DEntityComp.h"

class VTNDCOMP_API DPoint : public DEntityComp<GPointComp> {
public:
    DPoint() = default;
    explicit DPoint(GPointComp* entity) : DEntityComp<GPointComp>(entity) {}
    DPoint(const DPoint& other) : DComp(other), DEntityComp<GPointComp>(other) {}

    DComp* GetCopy() const override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    using DComp::IsSelected;
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
};
