// The colour transfer of "Update colored mesh": every vertex of a 1 million
// vertex mesh takes the colour of the nearest of 10 million coloured cloud
// points within 1 % of the mesh's size (GPolyhedron::PutColorOnVertex),
// against a KD-tree (nanoflann) built on the same points and asked the same
// nearest searches. The two alternate; each prints its median.
//
//   bench_poly_color [quick] [rounds=3]
#include <nanoflann.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/BenchWavyGrid.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"

namespace {

// The adaptor nanoflann reads points through. Both arrays hold three values per point in the same
// order, so an index found by the tree addresses rgb as well as xyz. The tree keeps a reference to
// this object, so it must outlive the tree and stay unchanged while it is searched.
struct Points {
    std::vector<float> xyz;
    std::vector<unsigned char> rgb;
    size_t kdtree_get_point_count() const { return xyz.size() / 3; }
    float kdtree_get_pt(size_t i, size_t d) const { return xyz[3 * i + d]; }
    template <class B>
    bool kdtree_get_bbox(B&) const
    {
        // False tells nanoflann to work out the bounding box itself from the points.
        return false;
    }
};
using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Points>, Points, 3>;

}  // namespace

// The cloud and the sheet are made once, and each round works on fresh copies of the sheet. The
// exit code is 0 whether or not the goal is met; only the printed line tells.
int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "quick";
    // The round count is a bare number whose place depends on quick: argv[2] after it, argv[1]
    // without it.
    const int rounds = argc > (quick ? 2 : 1) ? std::atoi(argv[quick ? 2 : 1]) : 3;
    const long points = quick ? 1000000 : 10000000;
    const int side = quick ? 317 : 1000;  // 100,000 or 1,000,000 vertices

    // A fixed seed, so repeated runs time the same points.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(0.0f, 100.0f);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    GCloud cloud(2);
    Points data;
    data.xyz.reserve(size_t(points) * 3);
    data.rgb.reserve(size_t(points) * 3);
    for (long i = 0; i < points; ++i) {
        const float x = u(rng), y = u(rng);
        const float z = 3.0f * std::sin(x * 0.1f) * std::cos(y * 0.1f) + noise(rng);
        // The factors keep each channel within a byte: x = 40 gives 100 and x = 100 gives 250,
        // while z near 3 or -3 gives about 188 or 68.
        const unsigned char rgb[3] = {static_cast<unsigned char>(x * 2.5f), static_cast<unsigned char>(y * 2.5f),
                                      static_cast<unsigned char>(128 + z * 20.0f)};
        ColorValue word;
        word.SetRGB(rgb);
        cloud.AddPointInMemory(GPointDoubleCol(GPointDouble(x, y, z), word));
        data.xyz.insert(data.xyz.end(), {x, y, z});
        data.rgb.insert(data.rgb.end(), rgb, rgb + 3);
    }
    std::vector<double> sheetXyz;
    const std::unique_ptr<GPolyhedron> sheet = WavySheet(side, 3.0, sheetXyz);
    const float distance = static_cast<float>(sheet->GetMaxDimension() * 0.01);
    std::printf("colour transfer: %ld coloured points onto %lu vertices, distance %.3f\n", points,
                sheet->m_Vertices.GetCount(), distance);

    std::vector<double> ours, peer;
    unsigned long differ = 0;
    for (int r = 0; r < rounds; ++r) {
        // Colouring changes the mesh, so each side gets its own copy, made before its clock
        // starts.
        GPolyhedron mine(*sheet);
        TableSimpleOf<GCloud> clouds;
        clouds.RecordNewElm_I(&cloud);
        unsigned char grey[3] = {128, 128, 128};
        auto t = BenchClock::now();
        mine.PutColorOnVertex(clouds, distance, 1, grey, nullptr);
        ours.push_back(Seconds(t));

        GPolyhedron theirs(*sheet);
        t = BenchClock::now();
        Tree tree(3, data, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        tree.buildIndex();
        // The tree's L2 metric returns squared distances, so the limit is squared too: a distance
        // of 0.5 becomes 0.25.
        const float limit = distance * distance;
        for (unsigned long i = 0; i < theirs.m_Vertices.GetCount(); ++i) {
            GVertex1* v = theirs.m_Vertices.GetAt(i);
            const float q[3] = {float(v->x), float(v->y), float(v->z)};
            unsigned int found = 0;
            float d2 = 0.0f;
            // The search itself has no radius: it returns the nearest point however far, and the
            // test below turns a too distant one into grey.
            tree.knnSearch(q, 1, &found, &d2);
            if (d2 <= limit)
                v->color.SetRGB(&data.rgb[found * 3]);
            else
                v->color.SetRGB(grey);
        }
        // Set before the clock is read, so it counts in the peer's time.
        theirs.SetType(GPolyhedron::TypeColours);
        peer.push_back(Seconds(t));
        // Compared in the first round only, outside both timings, as later rounds repeat the same
        // input. Vertices are paired by index, both meshes being copies of one sheet.
        if (r == 0)
            for (unsigned long i = 0; i < mine.m_Vertices.GetCount(); ++i)
                differ += mine.m_Vertices.GetAt(i)->color.GetColorRef() !=
                          theirs.m_Vertices.GetAt(i)->color.GetColorRef();
        std::printf("round %d: ours %.3f s, nanoflann %.3f s, load %.1f\n", r + 1, ours.back(), peer.back(),
                    LoadAverage());
    }
    // Peer over ours, so above 1 means ours is faster: 4 s against 2 s gives 2.00, which just
    // meets the goal.
    const double a = Median(ours), b = Median(peer), ratio = b / a;
    std::printf("colour transfer: ours %.3f s, nanoflann %.3f s, ratio %.2f, load %.1f; %lu of %lu vertices coloured "
                "otherwise (equally near points, or distances at the limit)\n",
                a, b, ratio, LoadAverage(), differ, sheet->m_Vertices.GetCount());
    std::printf("goal colour transfer: %.2f %s\n", ratio, ratio >= 2.0 ? "met" : "not met");
    return 0;
}
