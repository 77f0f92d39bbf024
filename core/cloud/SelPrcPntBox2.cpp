/*
 * Edits colour words in place by combining them with one of two 32-bit masks. Prepare runs inside
 * the base constructor's argument list, so the base class already reads the new point type. The
 * constructor then builds the masks that AddResult applies by side.
 */
#include "core/cloud/SelPrcPntBox2.h"

#include <bit>

#include "core/cloud/GCloud.h"
#include "core/runtime/GPointSimpleCol.h"

namespace {

uint32_t Word(ColorValue c)
{
    return std::bit_cast<uint32_t>(c);
}

}  // namespace

GCloud* SelPrcPntBox2::Prepare(GCloud* cloud, const unsigned char* values)
{
    const bool withValues = values && (values[0] != 0 || values[1] != 0);
    const short type = cloud->GetType();
    if (type == 0 || type == 1)
        cloud->SetType(withValues ? 3 : 2, 0.0f, 0.0f, nullptr);
    else if (type == 2 && withValues)
        cloud->SetType(3, 0.0f, 0.0f, nullptr);
    return cloud;
}

SelPrcPntBox2::SelPrcPntBox2(const GMultiLine& contour, const GVector3& view, const GPointDouble* near,
                             const GPointDouble* far, GCloud* cloud, const unsigned long* colours,
                             const unsigned char* values)
    : SelPrcPntBox(contour, view, near, far, Prepare(cloud, values), nullptr, nullptr)
{
    m_OrMask.SetRGBVal(0, 0, 0, 0);
    m_AndMask.SetRGBVal(255, 255, 255, 127);
    if (colours) {
        m_OrMask.SetRGB(colours[0]);
        // Bits to clear become zeros in the mask: 0x0000FF gives 0xFFFF00.
        m_AndMask.SetRGB(~colours[1] & 0xFFFFFFul);
    }
    if (values) {
        m_OrMask.SetValueComp(values[0]);
        // Flips the low seven bits, so 3 gives 124 and clears the two lowest.
        m_AndMask.SetValueComp(static_cast<unsigned char>(values[1] ^ 127));
    }
}

int SelPrcPntBox2::AddResult(void* element, const SelectHit*, int side, void*)
{
    // The cast needs points with colour words, which Prepare gives to clouds of type 0 or 1.
    ColorValue& c = static_cast<GPointSimpleCol*>(element)->color;
    const uint32_t orMask = Word(m_OrMask);
    const uint32_t andMask = Word(m_AndMask);
    uint32_t w = Word(c);
    if (side == 0 && orMask != 1u)
        w |= orMask;
    else if (andMask != 0xFFFFFFFFu)
        w &= andMask;
    c = std::bit_cast<ColorValue>(w);
    return 0;
}
