#include "core/cloud/CloudPtsScan.h"

#include <initializer_list>

int CloudPtsScan::Kind()
{
    int best = 0;
    for (int n : {2, 3, 4, 6, 7})
        if (counts[n] > 0 && (best == 0 || counts[n] > counts[best]))
            best = n;
    for (unsigned long& c : counts)
        c = 0;
    return best;
}
