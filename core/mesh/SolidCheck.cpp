#include "core/mesh/SolidCheck.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/VolumeTerms.h"
#include "core/runtime/TableCursor.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

// The same, one mesh after the other on this thread.
void RunHere(const GPolyhedron* const* meshes, std::size_t count, SolidCheck::Result* results)
{
    for (std::size_t k = 0; k < count; ++k) {
        results[k] = SolidCheck::Result();
        results[k].closed = meshes[k]->IsClosed() != 0;
        if (results[k].closed)
            results[k].volume = meshes[k]->GetVolume(nullptr);
    }
}

}  // namespace

void SolidCheck::Run(const GPolyhedron* const* meshes, std::size_t count, Result* results)
{
    try {
        RunOnWorkers(meshes, count, results);
    } catch (const std::bad_alloc&) {
        RunHere(meshes, count, results);
    }
}

void SolidCheck::RunOnWorkers(const GPolyhedron* const* meshes, std::size_t count, Result* results)
{
    // GetVolume's own terms (VolumeTerms.h); only the order of the long
    // double additions differs.
    constexpr std::size_t Slice = 8192;
    struct Part {
        std::size_t mesh = 0;
        unsigned long begin = 0, end = 0;
        long double sum = 0.0L;
        long double magnitude = 0.0L;  // of the terms, for the rounding bound
    };
    std::vector<Part> parts;
    std::vector<GPointDouble> origin(count, GPointDouble(0.0, 0.0, 0.0));
    for (std::size_t k = 0; k < count; ++k) {
        origin[k] = VolumeOrigin(*meshes[k]);
        const unsigned long n = meshes[k]->m_Triangles.GetCount();
        for (unsigned long b = 0; b < n; b += Slice)
            parts.push_back(Part{k, b, std::min<unsigned long>(n, b + Slice)});
    }
    std::unique_ptr<std::atomic<bool>[]> open(new std::atomic<bool>[count]);
    for (std::size_t k = 0; k < count; ++k)
        open[k].store(false, std::memory_order_relaxed);
    VtnParallelSlices(parts.size(), [&](std::size_t pb, std::size_t pe) {
        for (std::size_t s = pb; s < pe; ++s) {
            Part& part = parts[s];
            if (open[part.mesh].load(std::memory_order_relaxed))
                continue;
            const GPointDouble& o = origin[part.mesh];
            TableCursor<GTriangle1> cursor(meshes[part.mesh]->m_Triangles, part.begin, part.end);
            long double sum = 0.0L, magnitude = 0.0L;
            for (unsigned long i = part.begin; i < part.end; ++i) {
                const GTriangle1* t = cursor.Next();
                if (!t->m_Neighbour[0] || !t->m_Neighbour[1] || !t->m_Neighbour[2]) {
                    open[part.mesh].store(true, std::memory_order_relaxed);
                    break;
                }
                const double v = VolumeTerm(*t, o);
                sum += v;
                magnitude += std::fabs(v);
            }
            part.sum = sum;
            part.magnitude = magnitude;
        }
    }, 1);
    for (std::size_t k = 0; k < count; ++k) {
        results[k] = Result();
        results[k].closed = !open[k].load();
        if (!results[k].closed)
            continue;
        long double sum = 0.0L, magnitude = 0.0L;
        for (const Part& part : parts)
            if (part.mesh == k) {
                sum += part.sum;
                magnitude += part.magnitude;
            }
        // Any two orders of adding n terms in long double end within
        // 2 (n - 1) 2^-64 of the terms' magnitude of each other; twice that
        // bounds it safely. Beyond it, and beyond a floor that keeps both
        // sums nonzero as floats, the sign is GetVolume's; otherwise (a
        // volume near 0, or not a number) GetVolume decides.
        const long double n = static_cast<long double>(meshes[k]->m_Triangles.GetCount()) + 1.0L;
        const long double bound = 4.0L * n * std::ldexp(1.0L, -64) * magnitude + 1e-30L;
        if (std::fabs(sum) > bound)
            results[k].volume = static_cast<double>(sum);
        else
            results[k].volume = meshes[k]->GetVolume(nullptr);
    }
}
