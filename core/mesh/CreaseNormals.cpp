#include "core/mesh/CreaseNormals.h"

#include <algorithm>

#include "core/runtime/FloatApprox.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"

void CornerAngles(const GPointDouble& p0, const GPointDouble& p1, const GPointDouble& p2, float angle[3],
                  CornerAngleForm form)
{
    const GPointDouble* p[3] = {&p0, &p1, &p2};
    // Edge k runs from corner k to corner k + 1.
    float e[3][3];
    for (int k = 0; k < 3; ++k) {
        const GPointDouble& a = *p[k];
        const GPointDouble& b = *p[(k + 1) % 3];
        e[k][0] = static_cast<float>(b.x - a.x);
        e[k][1] = static_cast<float>(b.y - a.y);
        e[k][2] = static_cast<float>(b.z - a.z);
        if (form == CornerAngleForm::DisplayArrays)
            GVector3::SetNormed(e[k]);
        else
            NormaliseNonZero(e[k]);
    }
    // The angle at corner k lies between the edge arriving there, reversed,
    // and the edge leaving it.
    auto cosAt = [&e](int k) {
        const float* in = e[(k + 2) % 3];
        const float* out = e[k];
        return std::clamp(-(in[0] * out[0] + in[1] * out[1] + in[2] * out[2]), -1.0f, 1.0f);
    };
    if (form == CornerAngleForm::DisplayArrays) {
        angle[1] = ApproxAcosHorner(cosAt(1));
        angle[2] = ApproxAcosHorner(cosAt(2));
    } else {
        angle[1] = ApproxAcos(cosAt(1));
        angle[2] = ApproxAcos(cosAt(2));
    }
    angle[0] = static_cast<float>(M_PI) - angle[1] - angle[2];
}
