// The OK of a transform command, in place, as the frame of the transform
// commands runs it headless on a document in memory (copy, transform, the
// sources to the recycle bin, the results inserted, one undo step), against
// Open3D (Debian's libopen3d-dev, benchmark only) copying and transforming
// the same points and normals, alternated:
//   - a rotation of a cloud of 20,000,000 points on 8 workers;
//   - a rotation of a mesh of 5,000,000 triangles;
//   - three rotated copies of the cloud (Open3D: three copies transformed).
// Goals: the cloud 2x faster than Open3D, the mesh faster:
//   goal cloud: ours <s>, open3d <s>, ratio <r> (needs 2): met|not met (load <l>)
//   goal mesh: ours <s>, open3d <s>, ratio <r> (needs 1): met|not met (load <l>)
//   bench_transform_apply [quick]   quick: the cloud goal alone, one round
// Without Open3D only our figures print.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/commands/alignment/TransformFrame.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWavyGrid.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/VtnThreadFunc.h"
#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

#ifdef VTN_BENCH_OPEN3D
#include <open3d/geometry/PointCloud.h>
#include <open3d/geometry/TriangleMesh.h>
#endif

namespace {

constexpr long CloudPoints = 20000000;
constexpr int MeshSide = 1581;  // 2 x 1581^2 = 4,999,122 triangles

// A dialog holding the frame's copy controls, as a transform command lays
// it out.
class FrameDialog : public VtnDialog {
public:
    explicit FrameDialog(DCompTree& doc)
        : VtnDialog(9000, "Transform"), frame(doc, *this, u"BenchTransformApply", TransformFrame::Copies)
    {
        frame.AddCopyControls("Copy (number of instances):");
        AddButton(IDOK, "OK");
        frame.Bind({});
    }
    TransformFrame frame;
};

Matrix3x4 Rotation()
{
    Matrix3x4 m;
    m.InitRot(GPointDouble(50, 50, 0), GVector3(1, 2, 3), 30.0, 1);
    return m;
}

// Points on the wavy surface of the mesh benchmarks.
GCloud* MakeCloud(long n)
{
    auto* cloud = new GCloud(0);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    for (long i = 0; i < n; ++i) {
        const double x = u(rng), y = u(rng);
        cloud->AddPointInMemory(GPointDouble(x, y, 3.0 * std::sin(x * 0.2) * std::cos(y * 0.17)));
    }
    return cloud;
}

// The OK of one rotation on source, selected alone: count 1 in place, else
// that many copies. The seconds of the preview and the apply; the step is
// then undone, so that the next round starts from the same document.
double OursOnce(DCompTree& doc, DComp* source, unsigned long count)
{
    doc.SelectionClear();
    doc.SelectionInsert(source);
    FrameDialog dlg(doc);
    dlg.frame.m_NbCopy = count;
    dlg.frame.m_Copy = count > 1 ? 1 : 0;
    dlg.frame.TakeSelection();
    const Matrix3x4 m = Rotation();
    const auto start = BenchClock::now();
    dlg.frame.Preview([&m](DComp& c) { c *= m; });
    dlg.frame.ApplyTransformResults();
    const double s = Seconds(start);
    doc.Undo(false);
    return s;
}

#ifdef VTN_BENCH_OPEN3D
Eigen::Matrix4d Rotation4()
{
    const Matrix3x4 m = Rotation();
    Eigen::Matrix4d t = Eigen::Matrix4d::Identity();
    const GPointDouble o = m * GPointDouble(0, 0, 0);
    const GPointDouble axes[3] = {m * GPointDouble(1, 0, 0), m * GPointDouble(0, 1, 0), m * GPointDouble(0, 0, 1)};
    for (int c = 0; c < 3; ++c) {
        t(0, c) = axes[c].x - o.x;
        t(1, c) = axes[c].y - o.y;
        t(2, c) = axes[c].z - o.z;
    }
    t(0, 3) = o.x;
    t(1, 3) = o.y;
    t(2, 3) = o.z;
    return t;
}

std::shared_ptr<open3d::geometry::PointCloud> PeerCloud(GCloud& cloud)
{
    auto pc = std::make_shared<open3d::geometry::PointCloud>();
    const unsigned long n = cloud.GetNumber();
    pc->points_.resize(n);
    pc->normals_.resize(n, Eigen::Vector3d(0, 0, 1));
    for (unsigned long i = 0; i < n; ++i) {
        const GPointDouble p = cloud.GetPoint(i);
        pc->points_[i] = Eigen::Vector3d(p.x, p.y, p.z);
    }
    return pc;
}

std::shared_ptr<open3d::geometry::TriangleMesh> PeerMesh(int side)
{
    auto mesh = std::make_shared<open3d::geometry::TriangleMesh>();
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i) {
            const double x = double(i) / side, y = double(j) / side;
            mesh->vertices_.emplace_back(x * 100.0, y * 100.0, 3.0 * std::sin(x * 20.0) * std::cos(y * 17.0));
        }
    auto id = [side](int i, int j) { return j * (side + 1) + i; };
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            mesh->triangles_.emplace_back(id(i, j), id(i + 1, j), id(i + 1, j + 1));
            mesh->triangles_.emplace_back(id(i, j), id(i + 1, j + 1), id(i, j + 1));
        }
    mesh->ComputeVertexNormals();
    return mesh;
}

// Copies of the geometry, each transformed.
template <class G>
double PeerOnce(const G& g, int copies)
{
    const Eigen::Matrix4d t = Rotation4();
    const auto start = BenchClock::now();
    std::vector<std::shared_ptr<G>> made;
    for (int k = 0; k < copies; ++k) {
        auto c = std::make_shared<G>(g);
        c->Transform(t);
        made.push_back(c);
    }
    const double s = Seconds(start);
    return s;
}
#endif

void Goal(const char* name, double ours, double peer, double needs)
{
    const double ratio = ours > 0 ? peer / ours : 0.0;
    std::printf("goal %s: ours %.3f s, open3d %.3f s, ratio %.2f (needs %g): %s (load %.2f)\n", name, ours, peer,
                ratio, needs, ratio >= needs ? "met" : "not met", LoadAverage());
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    const int rounds = quick ? 1 : 3;
    // Settings of a folder of its own, the window layer in memory.
    std::string home = (std::filesystem::temp_directory_path() / "bench_transform_apply-XXXXXX").string();
    if (!::mkdtemp(home.data()))
        return 1;
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    VtnUi::Install(std::make_unique<VtnUiMemoryBackend>());
    VtnThreadFunc::SetNbParallel(8);

    {
        DCompTree doc;
        auto* cloud = new DCloud(MakeCloud(CloudPoints));
        cloud->SetName(u"Cloud");
        doc.CompInsert(cloud, 0, doc.m_GroupCloud, 0);
        doc.SelectionInsert(cloud);
#ifdef VTN_BENCH_OPEN3D
        const auto peerCloud = PeerCloud(*cloud->m_Entity);
#endif
        std::vector<double> ours, peer, oursCopies, peerCopies;
        for (int r = 0; r < rounds; ++r) {
            ours.push_back(OursOnce(doc, cloud, 1));
#ifdef VTN_BENCH_OPEN3D
            peer.push_back(PeerOnce(*peerCloud, 1));
#endif
            if (!quick) {
                oursCopies.push_back(OursOnce(doc, cloud, 3));
#ifdef VTN_BENCH_OPEN3D
                peerCopies.push_back(PeerOnce(*peerCloud, 3));
#endif
            }
        }
        std::printf("cloud of %ld points, rotation in place: ours %.3f s (median of %d)\n", CloudPoints,
                    Median(ours), rounds);
        if (!quick)
            std::printf("cloud of %ld points, three rotated copies: ours %.3f s\n", CloudPoints, Median(oursCopies));
#ifdef VTN_BENCH_OPEN3D
        std::printf("cloud of %ld points, copy and transform: open3d %.3f s\n", CloudPoints, Median(peer));
        if (!quick)
            std::printf("cloud of %ld points, three transformed copies: open3d %.3f s (ratio %.2f)\n", CloudPoints,
                        Median(peerCopies), Median(peerCopies) / Median(oursCopies));
        Goal("cloud", Median(ours), Median(peer), 2.0);
#endif
    }
    if (!quick) {
        DCompTree doc;
        auto* mesh = new DPolyhedron(WavyScan(MeshSide));
        mesh->SetName(u"Mesh");
        doc.CompInsert(mesh, 0, doc.m_GroupMesh, 0);
        doc.SelectionInsert(mesh);
#ifdef VTN_BENCH_OPEN3D
        const auto peerMesh = PeerMesh(MeshSide);
#endif
        std::vector<double> ours, peer;
        for (int r = 0; r < rounds; ++r) {
            ours.push_back(OursOnce(doc, mesh, 1));
#ifdef VTN_BENCH_OPEN3D
            peer.push_back(PeerOnce(*peerMesh, 1));
#endif
        }
        std::printf("mesh of %d triangles, rotation in place: ours %.3f s\n", 2 * MeshSide * MeshSide, Median(ours));
#ifdef VTN_BENCH_OPEN3D
        std::printf("mesh of %d triangles, copy and transform: open3d %.3f s\n", 2 * MeshSide * MeshSide,
                    Median(peer));
        Goal("mesh", Median(ours), Median(peer), 1.0);
#endif
    }
    VtnUi::Install(nullptr);
    std::filesystem::remove_all(home);
    return 0;
}
