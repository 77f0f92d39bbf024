/*
 * Measures, compares, projects, rotates and transforms points of three doubles, and frees tables
 * of them. The comparisons differ in how they apply tolerance: operator== scales by the size of
 * both points, IsLessR tests one coordinate at a time, and IsLessA tests the whole points once and
 * then goes by exact values.
 */
#include "core/runtime/GPointDouble.h"

#include <cmath>

#include "core/runtime/Cmp.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GPointSimpleCol.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

VTN_BLOCKPOOL_DEFINE(GPointDouble, 1024)

GPointDouble::GPointDouble(const GPointSimple& p) : x(p.x), y(p.y), z(p.z) {}

void GPointDouble::Init(const GPointSimpleCol& p)
{
    x = p.x;
    y = p.y;
    z = p.z;
}

long GPointDouble::Projection(const GPointDouble& o, const GVector3& n, const GVector3* d)
{
    // The result goes to a local, so a non-zero status leaves the point unchanged.
    GPointDouble out;
    const long status = d ? Util1::ProjPtPlane(out, o, n, *this, *d) : Util1::ProjPtPlane(out, o, n, *this);
    if (status == 0)
        *this = out;
    return status;
}

double GPointDouble::Distance(const GPointDouble& a, const GPointDouble& b) { return std::sqrt(DistSquare(a, b)); }

double GPointDouble::DistSquare(const GPointDouble& a, const GPointSimple& b)
{
    const double dx = a.x - double(b.x), dy = a.y - double(b.y), dz = a.z - double(b.z);
    return dx * dx + dy * dy + dz * dz;
}

double GPointDouble::Distance2D(const GPointDouble& a, const GPointDouble& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

double GPointDouble::MaxAbsCoord() const { return std::fmax(std::fabs(x), std::fmax(std::fabs(y), std::fabs(z))); }

void GPointDouble::BoundingBox_Init(GPointDouble& min, GPointDouble& max)
{
    // The box starts inverted, so the first point folded in by minimum and maximum replaces both
    // corners. While min is above max the box is empty.
    min.Init(2e100, 2e100, 2e100);
    max.Init(-2e100, -2e100, -2e100);
}

void GPointDouble::DestroyTable(TableSimple* table, long deleteTable)
{
    if (!table)
        return;
    // Frees from the last slot down: start 2 and count 3 free slots 4, 3 and 2. Each must hold a
    // GPointDouble made with new.
    while (table->m_Count > 0) {
        // The count drops first, so the table never lists a freed element.
        --table->m_Count;
        GPointDouble* p = static_cast<GPointDouble*>(table->m_Slots[table->m_Start + table->m_Count]);
        delete p;
    }
    table->Clear();
    if (deleteTable)
        delete table;
}

long GPointDouble::IsEqualA(const GPointDouble& other) const { return Cmp::EqualA(*this, other); }

bool GPointDouble::operator==(const GPointDouble& other) const
{
    // Differences are measured against the sum of both points' largest coordinates: (1000,0,0)
    // against (1001,0,0) gives 1/2001, about 0.0005, to compare with the accuracy.
    const double s = MaxAbsCoord() + other.MaxAbsCoord();
    if (s <= Util1::NullThresholdGet())
        return true;
    double rel = Util1::RelativeAccuracyGet();
    if (rel == 0.0)
        rel = Util1::AbsoluteAccuracyGet();
    return std::fabs(x / s - other.x / s) < rel && std::fabs(y / s - other.y / s) < rel &&
           std::fabs(z / s - other.z / s) < rel;
}

long GPointDouble::IsLessR(const GPointDouble& other) const
{
    // A coordinate equal within tolerance counts as a tie and leaves the decision to the next one.
    if (!Cmp::EqualR(x, other.x))
        return x < other.x ? 1 : 0;
    if (!Cmp::EqualR(y, other.y))
        return y < other.y ? 1 : 0;
    if (!Cmp::EqualR(z, other.z))
        return z < other.z ? 1 : 0;
    return 0;
}

long GPointDouble::IsLessA(const GPointDouble& other) const
{
    if (Cmp::EqualA(*this, other))
        return 0;
    // From here exact values decide, so a tiny difference in x outranks a large one in y, unlike
    // in IsLessR.
    if (x != other.x)
        return x < other.x ? 1 : 0;
    if (y != other.y)
        return y < other.y ? 1 : 0;
    return z < other.z ? 1 : 0;
}

GPointDouble& GPointDouble::operator*=(const Matrix3x4& m)
{
    Matrix3x4::ProductMatrixPoint(m, *this, *this);
    return *this;
}

void GPointDouble::RotOz(double t)
{
    const double c = std::cos(t), s = std::sin(t);
    // The y line still needs the old x. A quarter turn takes (1,0) to (0,1).
    const double px = x;
    x = px * c - y * s;
    y = px * s + y * c;
}

void GPointDouble::RotOz(const GPointDouble& c, double t)
{
    x -= c.x;
    y -= c.y;
    RotOz(t);
    x += c.x;
    y += c.y;
}

void GPointDouble::InitTransformed(const GPointDouble& p, const Matrix3x3* m, bool flat)
{
    if (m)
        Matrix3x3::ProductMatrixPoint(*m, p, *this);
    else
        *this = p;
    // Flattened after the product, so that p.z can still contribute to x and y.
    if (flat)
        z = 0.0;
}
