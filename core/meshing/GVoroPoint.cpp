#include "core/meshing/GVoroPoint.h"

VTN_BLOCKPOOL_DEFINE(GVoroPoint, 1024)

bool GVoroPoint::ReleaseUse(GVoroPoint* p)
{
    if (!p)
        return false;
    if (--p->m_Use > 0)
        return false;
    delete p;
    return true;
}
