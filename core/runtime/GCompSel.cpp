/*
 * Keeps the owned parts of a pick record consistent while entities compare themselves against it
 * and write their hits into it. The direction and the projected point are duplicated on every
 * copy, while the picked entity, triangle, point and polyline are plain pointers that copies
 * share. GetBestSel takes a null projected point as no hit.
 */
#include "core/runtime/GCompSel.h"

#include "core/runtime/GVector3.h"

VTN_BLOCKPOOL_DEFINE(GCompSel, 1024)

namespace {

// Null stays null. Unit length matters because the ray tests read products with this vector as
// distances.
GVector3* NormedCopy(const GVector3* direction)
{
    if (!direction)
        return nullptr;
    GVector3* copy = new GVector3(*direction);
    copy->SetNormed();
    return copy;
}

GPointDouble* Copy(const GPointDouble* p)
{
    return p ? new GPointDouble(*p) : nullptr;
}

}  // namespace

GCompSel::GCompSel()
    : m_Point(), m_Direction(nullptr), m_Tolerance(0.0), m_Mode(0), m_KindMask(-1), m_SelComp(nullptr),
      m_Free1(0), m_Free2(0), m_SelTriangle(nullptr), m_SelPoint(nullptr), m_SelPolyline(nullptr),
      m_SelIndex(-1), m_Free3(0), m_ProjPoint(nullptr)
{
}

// The delegated constructor has finished before the body starts, so a throw in the body still runs
// the destructor.
GCompSel::GCompSel(const GPointDouble& point, const GVector3* direction, double tolerance, long mode)
    : GCompSel()
{
    m_Point = point;
    m_Direction = NormedCopy(direction);
    m_Tolerance = tolerance;
    m_Mode = mode;
}

GCompSel::GCompSel(const GCompSel& other)
    : m_Point(other.m_Point), m_Direction(nullptr), m_Tolerance(other.m_Tolerance), m_Mode(other.m_Mode),
      m_KindMask(other.m_KindMask), m_SelComp(other.m_SelComp), m_Free1(other.m_Free1), m_Free2(other.m_Free2),
      m_SelTriangle(other.m_SelTriangle), m_SelPoint(other.m_SelPoint), m_SelPolyline(other.m_SelPolyline),
      m_SelIndex(other.m_SelIndex), m_Free3(other.m_Free3), m_ProjPoint(nullptr)
{
    // This constructor does not delegate, so the destructor would not run after a throw and the
    // direction is freed here.
    m_Direction = NormedCopy(other.m_Direction);
    try {
        m_ProjPoint = Copy(other.m_ProjPoint);
    } catch (...) {
        delete m_Direction;
        throw;
    }
}

GCompSel& GCompSel::operator=(const GCompSel& other)
{
    if (this == &other)
        return *this;
    // Both copies are made before anything changes, so a failed allocation
    // leaves this record as it was.
    GVector3* direction = NormedCopy(other.m_Direction);
    GPointDouble* proj;
    try {
        proj = Copy(other.m_ProjPoint);
    } catch (...) {
        delete direction;
        throw;
    }
    delete m_Direction;
    delete m_ProjPoint;
    m_Point = other.m_Point;
    m_Direction = direction;
    m_Tolerance = other.m_Tolerance;
    m_Mode = other.m_Mode;
    m_KindMask = other.m_KindMask;
    m_SelComp = other.m_SelComp;
    m_Free1 = other.m_Free1;
    m_Free2 = other.m_Free2;
    m_SelTriangle = other.m_SelTriangle;
    m_SelPoint = other.m_SelPoint;
    m_SelPolyline = other.m_SelPolyline;
    m_SelIndex = other.m_SelIndex;
    m_Free3 = other.m_Free3;
    m_ProjPoint = proj;
    return *this;
}

GCompSel::~GCompSel()
{
    delete m_ProjPoint;
    delete m_Direction;
}

void GCompSel::SetProjPoint(const GPointDouble& p)
{
    // Copied before the delete because p may be the very point this record holds; a failed
    // allocation also keeps the old one.
    GPointDouble* proj = new GPointDouble(p);
    delete m_ProjPoint;
    m_ProjPoint = proj;
}

GCompSel& GCompSel::GetBestSel(GCompSel& a, GCompSel& b)
{
    if (!b.m_ProjPoint)
        return a;
    if (!a.m_ProjPoint)
        return b;
    // Positive when a lies farther along the ray: with direction (0,0,1), a at depth 5 and b at
    // depth 3 give 2, so b wins. Only a's direction is read, so both records must describe the
    // same pick.
    if (a.m_Direction)
        return *a.m_Direction * (*a.m_ProjPoint - *b.m_ProjPoint) >= 0.0 ? b : a;
    const double da = GPointDouble::DistSquare(*a.m_ProjPoint, a.m_Point);
    const double db = GPointDouble::DistSquare(*b.m_ProjPoint, b.m_Point);
    return db <= da ? b : a;
}
