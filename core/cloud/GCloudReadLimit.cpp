// The point limit of the file readers: a cloud that grew beyond it is
// reduced with an even surface density.
#include "core/cloud/GCloud.h"

bool GCloud::ReduceRead(unsigned long maxPoints)
{
    GCloud* reduced = nullptr;
    if (Reduce(maxPoints, reduced) != 0 || !reduced)
        return false;
    reduced->SetFileName(m_FileName);
    Swap(*this, *reduced);
    delete reduced;
    return true;
}
