#pragma once
// LabelInfo: one information row of an annotation label: what was measured
// (its kind), the reference and measured values, the deviation, the
// tolerance band and whether the row is shown. Its stream form is 48 bytes.
#include <cstdint>

#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"

enum LabelInfoType : int32_t {
    LABELINFO_X = 0,
    LABELINFO_Y = 1,
    LABELINFO_Z = 2,
    LABELINFO_NX = 3,
    LABELINFO_NY = 4,
    LABELINFO_NZ = 5,
    LABELINFO_RADIUS = 6,
    LABELINFO_DIAMETER = 7,
    LABELINFO_ANGLE = 8,
    LABELINFO_CIRCULARITY = 9,
    LABELINFO_CYLINDRICITY = 10,
    LABELINFO_PLANARITY = 11,
    LABELINFO_DISTANCE = 12,
    LABELINFO_NAME = 13,
};

class VTNDCOMP_API LabelInfo {
public:
    enum : unsigned { StreamSize = 48, OldStreamSize = 40 };

    LabelInfo() = default;
    ~LabelInfo() = default;

    // "X", "Y", "Z", "N_X", "N_Y", "N_Z", "Rad", "Dia", "Ang", "Cir", "Cyl",
    // "Pla", "Dist"; any other kind "Name".
    VtnString GetTitle() const;

    // The 48-byte row, field by field: the two padding words are zeros.
    void Store(unsigned char* bytes) const;
    void Load(const unsigned char* bytes);
    // The 40-byte row of version-3 files (no shown flag): shown 1.
    void LoadOld(const unsigned char* bytes);

    LabelInfoType m_Type = LABELINFO_X;
    double m_Ref = 0.0;
    double m_Meas = 0.0;
    double m_Dev = 0.0;
    float m_TolMax = 0.0f;
    float m_TolMin = 0.0f;
    int32_t m_Shown = 0;
};
