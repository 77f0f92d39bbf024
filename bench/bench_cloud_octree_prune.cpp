// The prune that follows a cloud octree's fill (the normal table's build at
// start-up: leaves of 12, 3 points for a normal, representatives by mean),
// on one worker (the recursive walk) and on several, on a scan-like cloud
// of 20 million points by default. Each prune gets a freshly filled tree;
// the two alternate, medians of the pairs. The fingerprint hashes the pruned
// tree (node kinds, leaf sizes, the points of each leaf in order) and must
// be the same for both.
//   bench_cloud_octree_prune [points=20000000] [pairs=3] [workers=8]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/cloud/CloudOctree.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

void Mix(uint64_t& h, uint64_t v)
{
    h ^= v;
    h *= 1099511628211ull;
}

void HashTree(VoxOcUtil3D::Node* n, uint64_t& h)
{
    if (!n) {
        Mix(h, 7);
        return;
    }
    Mix(h, n->kind);
    if (n->kind == VoxOcUtil3D::ListLeaf) {
        const TableSimple& t = n->TableB();
        Mix(h, t.m_Count);
        for (unsigned long i = 0; i < t.m_Count; ++i) {
            const GPointSimple* p = static_cast<const GPointSimple*>(t.m_Slots[t.m_Start + i]);
            uint32_t bits[3];
            std::memcpy(&bits[0], &p->x, 4);
            std::memcpy(&bits[1], &p->y, 4);
            std::memcpy(&bits[2], &p->z, 4);
            Mix(h, bits[0] ^ (uint64_t(bits[1]) << 32));
            Mix(h, bits[2]);
        }
        return;
    }
    for (VoxOcUtil3D::Node* c : n->children)
        HashTree(c, h);
}

}  // namespace

int main(int argc, char** argv)
{
    const long n = argc > 1 ? std::atol(argv[1]) : 20000000;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int workers = argc > 3 ? std::atoi(argv[3]) : 8;
    VtnThreadPool::CreateGlobal(static_cast<unsigned char>(workers));
    // A noisy wavy sheet, 100 x 100, in the random order of a merged scan.
    TableCluster points(sizeof(GPointSimple), 1 << 16);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (long i = 0; i < n; ++i) {
        const double x = u(rng), y = u(rng);
        const GPointSimple p(static_cast<float>(x), static_cast<float>(y),
                             static_cast<float>(2 * std::sin(x / 7) * std::cos(y / 9) + noise(rng)));
        points.New(&p);
    }
    const double size = 100.0 / std::sqrt(static_cast<double>(n));
    std::vector<double> serial, parallel;
    uint64_t printOne = 0, printMany = 0;
    long nodes = 0;
    for (int k = 0; k < 2 * pairs; ++k) {
        const bool one = k % 2 == 0;
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
        CloudOctree octree;
        octree.Init(GPointDouble(0, 0, -3), GPointDouble(100, 100, 3), size, 12, 3);
        if (!octree.FillSorted(points)) {
            std::printf("no fill\n");
            return 1;
        }
        nodes = octree.m_LeafCount + octree.m_InnerCount;
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(one ? 1 : workers));
        const auto start = BenchClock::now();
        octree.PruneAll(1, 0.0, nullptr);
        (one ? serial : parallel).push_back(Seconds(start));
        uint64_t h = 1469598103934665603ull;
        HashTree(octree.m_Root, h);
        Mix(h, static_cast<uint64_t>(octree.m_LeafCount));
        Mix(h, static_cast<uint64_t>(octree.m_InnerCount));
        (one ? printOne : printMany) = h;
    }
    std::printf("%ld points, %ld nodes: prune on one worker %.3f s, on %d workers %.3f s, ratio %.2f; "
                "fingerprints %016llx %016llx%s; medians of %d pairs, load %.1f\n",
                n, nodes, Median(serial), workers, Median(parallel), Median(parallel) / Median(serial),
                static_cast<unsigned long long>(printOne), static_cast<unsigned long long>(printMany),
                printOne == printMany ? "" : " DIFFER", pairs, LoadAverage());
    return printOne == printMany ? 0 : 1;
}
