#pragma once
// FitPairs: the pairs of one iteration of the circle and cylinder fits,
// measured points and their targets on the shape, held by two tables over
// storage kept from one iteration to the next. The pairs are made on the
// workers, each in its own slot, and recorded in the order of the samples,
// so the tables are those a sweep adding them one by one would give.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnParallelSlices.h"

class VTNCORE_API FitPairs {
public:
    // pair(k, point, target) makes the pair of sample k (k < count), false
    // to leave it out; it must not raise and may run on any thread.
    template <class Pair>
    void Fill(unsigned long count, const Pair& pair)
    {
        m_Store.resize(2 * std::size_t(count));
        m_Used.assign(count, 0);
        VtnParallelSlices(count, [&](std::size_t b, std::size_t e) {
            for (std::size_t k = b; k < e; ++k)
                m_Used[k] = pair(static_cast<unsigned long>(k), m_Store[2 * k], m_Store[2 * k + 1]) ? 1 : 0;
        });
        Reserve(count);
        void** points = m_Points.m_Slots;
        void** targets = m_Targets.m_Slots;
        const uint32_t used = VtnParallelRunningSums(
            count,
            [&](std::size_t b, std::size_t e) {
                uint32_t c = 0;
                for (std::size_t k = b; k < e; ++k)
                    c += m_Used[k];
                return c;
            },
            [&](std::size_t b, std::size_t e, uint32_t at) {
                for (std::size_t k = b; k < e; ++k)
                    if (m_Used[k]) {
                        points[at] = &m_Store[2 * k];
                        targets[at++] = &m_Store[2 * k + 1];
                    }
            });
        m_Points.m_Count = m_Targets.m_Count = used;
    }
    unsigned long Count() const { return m_Points.m_Count; }
    // The sum of f(point, target) over the pairs, in chunks of 65,536
    // samples added in order: the same on any number of workers, and as
    // one sweep gives it over fewer samples.
    template <class F>
    double Sum(const F& f) const
    {
        double total = 0.0;
        VtnParallelChunkSums(m_Used.size(), 1, [&](std::size_t b, std::size_t e, double* out) {
            double s = 0.0;
            for (std::size_t k = b; k < e; ++k)
                if (m_Used[k])
                    s += f(m_Store[2 * k], m_Store[2 * k + 1]);
            out[0] = s;
        }, &total);
        return total;
    }
    // The target of the last pair (Count() > 0).
    const GPointDouble& LastTarget() const { return *m_Targets.GetAt(m_Targets.m_Count - 1); }
    // The transform that best maps the targets onto the points.
    long Align(Matrix3x4& t, long mode) { return t.InitBestAlign(m_Points, m_Targets, mode); }

private:
    // Both tables empty, with slots from their first one on for count pairs.
    void Reserve(unsigned long count);

    std::vector<GPointDouble> m_Store;
    std::vector<unsigned char> m_Used;
    TableSimpleOf<GPointDouble> m_Points, m_Targets;
};
