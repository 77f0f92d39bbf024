#pragma once
// CloudPointRuns: the stored points of an in-memory cloud as runs of
// consecutive elements, and bulk appends, for the fits that sweep millions
// of points. Each run is read or written at consecutive addresses; the work
// is split over the workers only where the split cannot change the result
// (a value per point, box corners taken at their first occurrence), so a
// cloud comes out the same on one worker and on many.
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GPointSimpleCol.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnParallelSlices.h"

class VTNCORE_API CloudPointRuns {
public:
    // World point = scale x (stored + origin), as GCloud::GetPoint gives it.
    struct Frame {
        double scale, ox, oy, oz;
        explicit Frame(const GCloud& c)
            : scale(c.m_Header.m_Scale), ox(c.m_Header.m_Origin.x), oy(c.m_Header.m_Origin.y),
              oz(c.m_Header.m_Origin.z)
        {
        }
        GPointDouble operator()(const char* element) const
        {
            const GPointSimple& p = *reinterpret_cast<const GPointSimple*>(element);
            return GPointDouble(scale * (p.x + ox), scale * (p.y + oy), scale * (p.z + oz));
        }
    };

    // The points are in memory.
    static bool InMemory(const GCloud& c) { return !c.m_OnDisk && c.m_Points; }
    // Appends may go in bulk: in memory, no normal table deciding which
    // points stay, no search structure kept up point by point.
    static bool Bulk(const GCloud& c) { return InMemory(c) && !c.m_NormalTable && c.m_OptimState == -1.0f; }
    static unsigned short Stride(const GCloud& c) { return c.m_Points->GetElementSize(); }

    // fn(const char* first, unsigned long begin, unsigned long count) for
    // the runs of elements begin to end - 1, in order. InMemory(c).
    template <class Fn>
    static void Runs(const GCloud& c, unsigned long begin, unsigned long end, const Fn& fn)
    {
        const TableCluster& t = *c.m_Points;
        const unsigned long per = t.GetPerPage();
        end = std::min(end, t.GetCount());
        while (begin < end) {
            const unsigned long span = std::min(end - begin, per - begin % per);
            fn(static_cast<const char*>(t.GetElm(begin)), begin, span);
            begin += span;
        }
    }

    // Appends count points, point k being the world point get(k), as count
    // calls of AddPointInMemory with plain world points do: the first ten
    // of the cloud one by one (they place its origin), the others converted
    // and written on the workers. get must be callable from any thread.
    // Bulk(c). On failure the cloud keeps the points it had.
    template <class Get>
    static void AppendWorld(GCloud& c, unsigned long count, const Get& get)
    {
        unsigned long k = 0;
        for (; k < count && c.m_Points->GetCount() < 10; ++k)
            c.AddPointInMemory(get(k));
        if (k == count)
            return;
        TableCluster& t = *c.m_Points;
        const unsigned long first = t.GetCount(), rest = count - k, skip = k;
        try {
            for (unsigned long done = 0; done < rest;) {
                unsigned long got = 0;
                t.NewRun(rest - done, got);
                done += got;
            }
        } catch (...) {
            Truncate(t, first);
            throw;
        }
        const double scale = c.m_Header.m_Scale;
        const GPointDouble origin = c.m_Header.m_Origin;
        const bool coloured = c.m_Type != 0;
        const ColorValue fill = FillWord(c.m_Type);
        const unsigned long per = t.GetPerPage();
        const unsigned short size = t.GetElementSize();
        // The box of each slice, put together in the order of the slices.
        std::vector<std::pair<std::size_t, std::pair<GPointDouble, GPointDouble>>> boxes;
        std::mutex lock;
        VtnParallelSlices(rest, [&](std::size_t b, std::size_t e) {
            GPointDouble lo, hi;
            GPointDouble::BoundingBox_Init(lo, hi);
            unsigned long pos = first + static_cast<unsigned long>(b);
            const unsigned long end = first + static_cast<unsigned long>(e);
            while (pos < end) {
                const unsigned long span = std::min(end - pos, per - pos % per);
                char* to = static_cast<char*>(t.GetElm(pos));
                for (unsigned long j = 0; j < span; ++j, to += size) {
                    GPointSimple q;
                    WorldToCloudLocal(get(skip + (pos - first) + j), scale, origin, q);
                    GPointDouble(q).BoundingBox_Update(lo, hi);
                    if (coloured)
                        *reinterpret_cast<GPointSimpleCol*>(to) = GPointSimpleCol(q.x, q.y, q.z, fill);
                    else
                        *reinterpret_cast<GPointSimple*>(to) = q;
                }
                pos += span;
            }
            const std::lock_guard<std::mutex> hold(lock);
            boxes.push_back({b, {lo, hi}});
        });
        std::sort(boxes.begin(), boxes.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        GPointDouble& lower = c.m_Header.m_Lower;
        GPointDouble& upper = c.m_Header.m_Upper;
        for (const auto& box : boxes) {
            const GPointDouble &lo = box.second.first, &hi = box.second.second;
            if (lo.x < lower.x) lower.x = lo.x;
            if (lo.y < lower.y) lower.y = lo.y;
            if (lo.z < lower.z) lower.z = lo.z;
            if (hi.x > upper.x) upper.x = hi.x;
            if (hi.y > upper.y) upper.y = hi.y;
            if (hi.z > upper.z) upper.z = hi.z;
        }
    }

    // fn(i, world point) for the points begin to end - 1, in order, read in
    // place. InMemory(c).
    template <class Fn>
    static void EachWorld(const GCloud& c, unsigned long begin, unsigned long end, const Fn& fn)
    {
        const Frame world(c);
        const unsigned short stride = Stride(c);
        Runs(c, begin, end, [&](const char* el, unsigned long i, unsigned long count) {
            for (unsigned long j = 0; j < count; ++j, el += stride)
                fn(i + j, world(el));
        });
    }

    // Whether every world point of the cloud is finite, read in place on
    // the workers. InMemory(c).
    static bool AllFinite(const GCloud& c);

    // out receives the world points of the cloud, as GetPoint gives them,
    // converted on the workers when the points are in memory. False when
    // one of them is not finite.
    static bool WorldPoints(GCloud& c, std::vector<GPointDouble>& out);

private:
    // The colour word AddPointInMemory gives a plain point in a cloud of
    // that type.
    static ColorValue FillWord(short type);
    // Drops the elements from count on.
    static void Truncate(TableCluster& t, unsigned long count);
};
