/*
 * Names a label row and converts it to and from a fixed little-endian layout, in which Load builds
 * on LoadOld because the first 40 bytes are the same in both forms.
 */
#include "scene/annotation/LabelInfo.h"

#include <cstring>

#include "core/runtime/ReadWrite.h"

VtnString LabelInfo::GetTitle() const
{
    static const char* const titles[] = {"X",   "Y",   "Z",   "N_X", "N_Y", "N_Z", "Rad",
                                         "Dia", "Ang", "Cir", "Cyl", "Pla", "Dist"};
    // Loading casts the stored number unchecked, so a negative or unknown kind can arrive here.
    if (m_Type >= 0 && m_Type < static_cast<int32_t>(sizeof titles / sizeof titles[0]))
        return VtnString(titles[m_Type]);
    return VtnString("Name");
}

void LabelInfo::Store(unsigned char* b) const
{
    // Clears bytes 4 to 7 and 44 to 47, which no field covers.
    std::memset(b, 0, StreamSize);
    StoreLittleEndian<int32_t>(b, m_Type);
    StoreLittleEndian<double>(b + 8, m_Ref);
    StoreLittleEndian<double>(b + 16, m_Meas);
    StoreLittleEndian<double>(b + 24, m_Dev);
    StoreLittleEndian<float>(b + 32, m_TolMax);
    StoreLittleEndian<float>(b + 36, m_TolMin);
    StoreLittleEndian<int32_t>(b + 40, m_Shown);
}

void LabelInfo::Load(const unsigned char* b)
{
    // Sets m_Shown to 1, which the next line replaces.
    LoadOld(b);
    m_Shown = LoadLittleEndian<int32_t>(b + 40);
}

void LabelInfo::LoadOld(const unsigned char* b)
{
    m_Type = static_cast<LabelInfoType>(LoadLittleEndian<int32_t>(b));
    m_Ref = LoadLittleEndian<double>(b + 8);
    m_Meas = LoadLittleEndian<double>(b + 16);
    m_Dev = LoadLittleEndian<double>(b + 24);
    m_TolMax = LoadLittleEndian<float>(b + 32);
    m_TolMin = LoadLittleEndian<float>(b + 36);
    m_Shown = 1;
}
