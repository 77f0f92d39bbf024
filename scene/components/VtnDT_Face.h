#pragma once
// VtnDT_Face: a CAD display component (least form, see VtnDT_Surface.h).
#include "scene/VtnDCompApi.h"
#include "scene/components/VtnDT_Surface.h"

class VTNDCOMP_API VtnDT_Face : public VtnDT_Surface {
public:
    // The default name is the component's string (839).
    VtnDT_Face();
    explicit VtnDT_Face(GComp* object);
    VtnDT_Face(const VtnDT_Face& other) = default;
    DComp* GetCopy() const override;
};
