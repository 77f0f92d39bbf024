#pragma once
// DSetMultiLine: the display component of one GGroup. This is its least form: it owns
// the entity, copies, transforms, picks by kind and keeps its project-file
// record; its drawing comes with the display components.
#include "core/runtime/GGroup.h"
#include "scene/VtnDCompApi.h"
#include "scene/components/DEntityComp.h"

class VTNDCOMP_API DSetMultiLine : public DEntityComp<GGroup> {
public:
    DSetMultiLine() = default;
    explicit DSetMultiLine(GGroup* entity) : DEntityComp<GGroup>(entity) {}
    DSetMultiLine(const DSetMultiLine& other) : DComp(other), DEntityComp<GGroup>(other) {}

    DComp* GetCopy() const override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    using DComp::IsSelected;
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
};
