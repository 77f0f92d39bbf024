#pragma once
// VtnDT_Edge: a CAD display component (least form, see VtnDT_Curve.h).
#include "scene/VtnDCompApi.h"
#include "scene/components/VtnDT_Curve.h"

class VTNDCOMP_API VtnDT_Edge : public VtnDT_Curve {
public:
    // The default name is the component's string (823).
    VtnDT_Edge();
    explicit VtnDT_Edge(GComp* object);
    VtnDT_Edge(const VtnDT_Edge& other) = default;
    DComp* GetCopy() const override;
};
