#pragma once
// VtnDT_Shell: a CAD display component (least form, see VtnDT_Surface.h).
#include "scene/VtnDCompApi.h"
#include "scene/components/VtnDT_Surface.h"

class VTNDCOMP_API VtnDT_Shell : public VtnDT_Surface {
public:
    // The default name is the component's string (937).
    VtnDT_Shell();
    explicit VtnDT_Shell(GComp* object);
    VtnDT_Shell(const VtnDT_Shell& other) = default;
    DComp* GetCopy() const override;
};
