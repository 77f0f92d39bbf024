#pragma once
// DSurf: the display component of one surface set (held as its entity until
// the surface-set entity exists). This is its least form: it owns
// the entity, copies, transforms, picks by kind and keeps its project-file
// record; its drawing comes with the display components.
#include "core/runtime/GComp.h"
#include "scene/VtnDCompApi.h"
#include "scene/components/DEntityComp.h"

class VTNDCOMP_API DSurf : public DEntityComp<GComp> {
public:
    DSurf() = default;
    explicit DSurf(GComp* entity) : DEntityComp<GComp>(entity) {}
    DSurf(const DSurf& other) : DComp(other), DEntityComp<GComp>(other) {}

    DComp* GetCopy() const override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    using DComp::IsSelected;
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
};
