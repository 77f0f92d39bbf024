#pragma once
// DPolyhedron: the display component of one GPolyhedron. This is its least form: it owns
// the entity, copies, transforms, picks by kind and keeps its project-file
// record; its drawing comes with the display components.
#include "core/mesh/GPolyhedron.h"
#include "scene/VtnDCompApi.h"
#include "scene/components/DEntityComp.h"

class VTNDCOMP_API DPolyhedron : public DEntityComp<GPolyhedron> {
public:
    DPolyhedron() = default;
    explicit DPolyhedron(GPolyhedron* entity) : DEntityComp<GPolyhedron>(entity) {}
    DPolyhedron(const DPolyhedron& other) : DComp(other), DEntityComp<GPolyhedron>(other) {}

    DComp* GetCopy() const override;
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    using DComp::IsSelected;
    int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp) override;
};
