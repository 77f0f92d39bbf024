#include "core/cloud/CloudPointRuns.h"

ColorValue CloudPointRuns::FillWord(short type)
{
    if (type != 1)
        return GCloud::GreyWord();
    ColorValue c;
    c.SetValue(GCloud::NoValue);
    return c;
}

void CloudPointRuns::Truncate(TableCluster& t, unsigned long count)
{
    while (t.GetCount() > count)
        t.Delete(static_cast<unsigned int>(t.GetCount() - 1));
}
