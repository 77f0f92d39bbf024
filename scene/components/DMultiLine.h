#pragma once
// DMultiLine: the display component of one GMultiLine. This is its least form: it owns
// the entity, copies, transforms, picks by kind and keeps its project-file
// record; its drawing comes with the display components.
#include "core/polyline/GMultiLine.h"
#include "scene/VtnDCompApi.h"
#include "scene/components/DEntityComp.h"

class VTNDCOMP_API DMultiLine : public DEntityComp<GMultiLine> {
public:
    DMultiLine() = default;
    explicit DMultiLine(GMultiLine* entity) : DEntityComp<GMultiLine>(entity) {}
    DMultiLine(const DMultiLine& other) : DComp(other), DEntityComp<GMultiLine>(other) {}

    DComp* GetCopy() const override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    using DComp::IsSelected;
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
};
