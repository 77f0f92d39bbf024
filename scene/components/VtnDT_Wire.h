#pragma once
// VtnDT_Wire: a CAD display component (least form, see VtnDT_Curve.h).
#include "scene/VtnDCompApi.h"
#include "scene/components/VtnDT_Curve.h"

class VTNDCOMP_API VtnDT_Wire : public VtnDT_Curve {
public:
    // The default name is the component's string (840).
    VtnDT_Wire();
    explicit VtnDT_Wire(GComp* object);
    VtnDT_Wire(const VtnDT_Wire& other) = default;
    DComp* GetCopy() const override;
};
