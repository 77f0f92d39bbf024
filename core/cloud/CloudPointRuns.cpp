#include "core/cloud/CloudPointRuns.h"

#include <atomic>
#include <cmath>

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

bool CloudPointRuns::WorldPoints(GCloud& c, std::vector<GPointDouble>& out)
{
    const unsigned long n = c.GetNumber();
    out.resize(n);
    const auto finite = [](const GPointDouble& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    if (!InMemory(c)) {
        for (unsigned long i = 0; i < n; ++i)
            if (!finite(out[i] = c.GetPoint(i)))
                return false;
        return true;
    }
    const Frame world(c);
    const unsigned short stride = Stride(c);
    std::atomic<bool> ok{true};
    VtnParallelSlices(n, [&](std::size_t b, std::size_t e) {
        bool mine = true;
        Runs(c, static_cast<unsigned long>(b), static_cast<unsigned long>(e),
             [&](const char* el, unsigned long i, unsigned long count) {
                 for (unsigned long j = 0; j < count; ++j, el += stride)
                     mine = finite(out[i + j] = world(el)) && mine;
             });
        if (!mine)
            ok = false;
    });
    return ok;
}

bool CloudPointRuns::AllFinite(const GCloud& c)
{
    std::atomic<bool> ok{true};
    VtnParallelSlices(c.m_Points->GetCount(), [&](std::size_t b, std::size_t e) {
        bool mine = true;
        EachWorld(c, static_cast<unsigned long>(b), static_cast<unsigned long>(e),
                  [&](unsigned long, const GPointDouble& p) {
                      mine = mine && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
                  });
        if (!mine)
            ok = false;
    });
    return ok;
}
