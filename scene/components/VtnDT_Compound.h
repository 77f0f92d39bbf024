#pragma once
// VtnDT_Compound: a CAD display component (least form, see VtnDT_Surface.h).
#include "scene/VtnDCompApi.h"
#include "scene/components/VtnDT_Surface.h"

class VTNDCOMP_API VtnDT_Compound : public VtnDT_Surface {
public:
    // The default name is the component's string (853).
    VtnDT_Compound();
    explicit VtnDT_Compound(GComp* object);
    VtnDT_Compound(const VtnDT_Compound& other) = default;
    DComp* GetCopy() const override;
};
