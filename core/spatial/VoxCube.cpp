/*
 * Tests points against cube and square cells and measures their squared distance, narrowing each
 * double difference to float before it is compared with the half edge.
 */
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
    // The code compares the doubles themselves, and a tie grows the root towards the low side.
    // With c at the origin, h = 1 and p = (5, 0, 0) it is 0 + 2 + 1 = 3: the present cell becomes
    // the low x, high y, high z child.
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

float VoxCubeSquareDist(const GPointDouble& p, float h, const GPointDouble& c)
{
    const float dx = VoxAxisExcess(p.x, c.x, h);
    const float dy = VoxAxisExcess(p.y, c.y, h);
    const float dz = VoxAxisExcess(p.z, c.z, h);
    return dx * dx + dy * dy + dz * dz;
}

float VoxSquareSquareDist(const GPointDouble& p, float h, const GPointDouble& c)
{
    const float dx = VoxAxisExcess(p.x, c.x, h);
    const float dy = VoxAxisExcess(p.y, c.y, h);
    return dx * dx + dy * dy;
}

