/*
 * Measures and transforms float points in double, narrowing to floats only when a transformed
 * point is stored. Comparisons go coordinate by coordinate within a relative tolerance, and the C
 * functions expose allocation and initialisation.
 */
#include "core/runtime/GPointSimple.h"

#include <cmath>

#include "core/runtime/Cmp.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"

VTN_BLOCKPOOL_DEFINE(GPointSimple, 1024)

double GPointSimple::SquareDistPoints(const GPointSimple& p) const
{
    // Both operands widen before the subtraction, so a difference of 1e20 can square to 1e40,
    // which a float could not hold.
    const double dx = double(x) - p.x, dy = double(y) - p.y, dz = double(z) - p.z;
    return dx * dx + dy * dy + dz * dz;
}

double GPointSimple::DistanceEntre2Points(const GPointSimple& p) const { return std::sqrt(SquareDistPoints(p)); }

bool GPointSimple::operator==(const GPointSimple& other) const
{
    return Cmp::EqualR(x, other.x) && Cmp::EqualR(y, other.y) && Cmp::EqualR(z, other.z);
}

bool GPointSimple::operator<(const GPointSimple& other) const
{
    if (!Cmp::EqualR(x, other.x))
        return x < other.x;
    if (!Cmp::EqualR(y, other.y))
        return y < other.y;
    if (!Cmp::EqualR(z, other.z))
        return z < other.z;
    // Points that operator== calls equal end here, so neither test contradicts the other.
    return false;
}

// Memory from here goes back through any of the three free functions below, which do the same
// thing.
void* GPointSimpleAlloc(std::size_t size) { return GPointSimple::operator new(size); }

void GPointSimpleFree(void* p) { GPointSimple::operator delete(p); }

void GPointSimpleFreeD(void* p) { GPointSimple::operator delete(p); }

void GPointSimpleFreeS(void* p) { GPointSimple::operator delete(p); }

void GPointSimpleInit2(GPointSimple* point, const GPointDouble* p) { *point = *p; }

GPointSimple* GPointSimpleInit3(GPointSimple* point, float x, float y, float z)
{
    point->Init(x, y, z);
    return point;
}

GPointSimple& GPointSimple::operator*=(const Matrix3x4& m)
{
    *this = m * GPointDouble(*this);
    return *this;
}

GPointSimple& GPointSimple::operator*=(const Matrix3x3& m)
{
    *this = m * GPointDouble(*this);
    return *this;
}
