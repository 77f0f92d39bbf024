#include "core/spatial/VoxCube.h"

#include <cmath>

#include "core/runtime/GPointDouble.h"

int VoxCubeContains(const GPointDouble& p, double h, const GPointDouble& c, int* code)
{
    const float hf = static_cast<float>(h);
    if (std::fabs(static_cast<float>(p.x - c.x)) <= hf && std::fabs(static_cast<float>(p.y - c.y)) <= hf &&
        std::fabs(static_cast<float>(p.z - c.z)) <= hf) {
        if (code)
            *code = -1;
        return 1;
    }
    if (code)
        *code = 4 * (p.x <= c.x) + 2 * (p.y <= c.y) + (p.z <= c.z);
    return 0;
}

int VoxSquareContains(const GPointDouble& p, double h, const GPointDouble& c, int* code)
{
    const float hf = static_cast<float>(h);
    if (std::fabs(static_cast<float>(p.x - c.x)) <= hf && std::fabs(static_cast<float>(p.y - c.y)) <= hf) {
        if (code)
            *code = -1;
        return 1;
    }
    if (code)
        *code = 2 * (p.x <= c.x) + (p.y <= c.y);
    return 0;
}

namespace {
inline float AxisExcess(double p, double c, float h)
{
    const float d = static_cast<float>(p - c);
    if (d > h)
        return d - h;
    if (d < -h)
        return d + h;
    return 0.0f;
}
}  // namespace

float VoxCubeSquareDist(const GPointDouble& p, float h, const GPointDouble& c)
{
    const float dx = AxisExcess(p.x, c.x, h);
    const float dy = AxisExcess(p.y, c.y, h);
    const float dz = AxisExcess(p.z, c.z, h);
    return dx * dx + dy * dy + dz * dz;
}

float VoxSquareSquareDist(const GPointDouble& p, float h, const GPointDouble& c)
{
    const float dx = AxisExcess(p.x, c.x, h);
    const float dy = AxisExcess(p.y, c.y, h);
    return dx * dx + dy * dy;
}

void VoxChildrenSquareDist(const GPointDouble& p, float h, const GPointDouble& c, double q, float out[8])
{
    const float x[2] = {AxisExcess(p.x, c.x - q, h), AxisExcess(p.x, c.x + q, h)};
    const float y[2] = {AxisExcess(p.y, c.y - q, h), AxisExcess(p.y, c.y + q, h)};
    const float z[2] = {AxisExcess(p.z, c.z - q, h), AxisExcess(p.z, c.z + q, h)};
    for (int i = 0; i < 8; ++i) {
        const float dx = x[(i >> 2) & 1], dy = y[(i >> 1) & 1], dz = z[i & 1];
        out[i] = dx * dx + dy * dy + dz * dz;
    }
}
