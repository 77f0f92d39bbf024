#pragma once
// SelPrcPntBox2: marks the colour words of the cloud points seen inside a
// screen polygon and clears those of the points outside, in place: the OR
// mask is applied to the points inside, the AND mask to the others (and to
// the points inside as well when the OR mask is the neutral word). The
// default masks change nothing. The classification is SelPrcPntBox's.
//
// A cloud without colour words is given them (type 2, or 3 with a non-zero
// value pair) on construction, which rebuilds its search octree: take the
// octree's root cell after constructing the procedure.
#include <cstdint>

#include "core/cloud/SelPrcPntBox.h"
#include "core/runtime/ColorValue.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API SelPrcPntBox2 : public SelPrcPntBox {
public:
    // colours: null, or the COLORREFs set inside and cleared outside;
    // values: null, or the value components set inside and cleared outside.
    SelPrcPntBox2(const GMultiLine& contour, const GVector3& view, const GPointDouble* near, const GPointDouble* far,
                  GCloud* cloud, const unsigned long* colours, const unsigned char* values);

    int AddResult(void* element, const SelectHit* hit, int side, void* collector) override;

    ColorValue m_OrMask;
    ColorValue m_AndMask;

private:
    static GCloud* Prepare(GCloud* cloud, const unsigned char* values);
};
