/*
 * Provides the reference point's pool and constructors; the one taking values leaves w at 0.
 */
#include "core/texture/VtnTexRefPoint.h"

VTN_BLOCKPOOL_DEFINE(VtnTexRefPoint, 256)

VtnTexRefPoint::VtnTexRefPoint() = default;

VtnTexRefPoint::VtnTexRefPoint(const VtnString& name, double px, double py, double pz, double pu, double pv)
    : x(px), y(py), z(pz), u(pu), v(pv), m_Name(name)
{
}
