// Step 1 of the feature line tool, click by click, on a filleted box edge
// of about 2 million vertices: each click adds a node on the fillet and the
// detector finds the path from the previous node (our curvature-weighted
// search, `VtnDetectLine::AddNewNode` with the page's settings), against
// VTK's vtkDijkstraGraphGeodesicPath between the same two vertices (its
// adjacency built once, stopping when the end is reached). Lines of seven
// nodes 6 units apart along the edge, 200 clicks in all, alternating ours
// and VTK click by click; the detector's set-up (curvatures, vertex
// records) and VTK's first adjacency build are timed apart. Prints the
// median and p95 of the click times and the goal: p95 at most half VTK's.
//   bench_feature_path_vtk [quick]
#include <vtkCellArray.h>
#include <vtkDijkstraGraphGeodesicPath.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/meshlines/VtnDetectLine.h"
#include "core/runtime/GVertex1.h"
#include "tests/app/commands/sections/FilletedBox.h"

namespace {

double Percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0.0;
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = ParseBenchArgs(argc, argv).quick;

    fillet_test::FilletedBox box;
    box.spacing = quick ? 0.06 : 0.0275;
    box.arcSegments = static_cast<int>(std::lround(M_PI / 2.0 * box.r / box.spacing));
    topotest::Mesh mesh;
    fillet_test::BuildFilletedBox(mesh, box, 1.0, false);
    const int np = static_cast<int>(fillet_test::FilletProfile(box).size());
    const int nx = static_cast<int>(std::lround(box.length / box.spacing));
    std::printf("filleted box: %zu vertices, %zu triangles\n", mesh.v.size(), mesh.t.size());

    // The vertex in the middle of the arc at the section nearest x.
    const int middle = static_cast<int>(std::lround(box.flank / box.spacing)) + box.arcSegments / 2;
    auto nodeAt = [&](double x) {
        const int i = std::clamp(static_cast<int>(std::lround(x / box.length * nx)), 0, nx);
        return i * np + middle;
    };

    const auto setupStart = BenchClock::now();
    long status = -1;
    auto detector = std::make_unique<VtnDetectLine>(mesh.poly, &status, nullptr);
    const double setup = Seconds(setupStart);
    if (status != 0) {
        std::fprintf(stderr, "the detector could not be made: %ld\n", status);
        return 1;
    }

    vtkNew<vtkPolyData> poly;
    {
        vtkNew<vtkPoints> points;
        points->SetDataTypeToDouble();
        points->SetNumberOfPoints(static_cast<vtkIdType>(mesh.v.size()));
        std::unordered_map<const GVertex1*, vtkIdType> index;
        index.reserve(mesh.v.size());
        for (size_t i = 0; i < mesh.v.size(); ++i) {
            points->SetPoint(static_cast<vtkIdType>(i), mesh.v[i]->x, mesh.v[i]->y, mesh.v[i]->z);
            index[mesh.v[i]] = static_cast<vtkIdType>(i);
        }
        vtkNew<vtkCellArray> cells;
        cells->AllocateExact(static_cast<vtkIdType>(mesh.t.size()), static_cast<vtkIdType>(3 * mesh.t.size()));
        for (GTriangle1* t : mesh.t) {
            const vtkIdType ids[3] = {index[t->m_Vertex[0]], index[t->m_Vertex[1]], index[t->m_Vertex[2]]};
            cells->InsertNextCell(3, ids);
        }
        poly->SetPoints(points);
        poly->SetPolys(cells);
    }
    vtkNew<vtkDijkstraGraphGeodesicPath> dijkstra;
    dijkstra->SetInputData(poly);
    dijkstra->StopWhenEndReachedOn();
    // The first run builds the adjacency, once for all clicks.
    dijkstra->SetStartVertex(nodeAt(2.0));
    dijkstra->SetEndVertex(nodeAt(2.0) + 1);
    const auto adjacencyStart = BenchClock::now();
    dijkstra->Update();
    const double adjacency = Seconds(adjacencyStart);
    std::printf("set-up: ours %.3f s (curvatures, vertex records), VTK %.3f s (first run, adjacency)\n", setup,
                adjacency);

    const int clicks = quick ? 28 : 200;
    const int perLine = 7;
    std::vector<double> ours, vtk;
    size_t oursPoints = 0, vtkPoints = 0;
    int previous = -1;
    for (int c = 0; c < clicks; ++c) {
        const int k = c % perLine;
        // Each line a little further along, so that no two lines share nodes.
        const double x = 2.0 + 0.05 * (c / perLine) + 6.0 * k;
        const int node = nodeAt(x);
        GVertex1* v = mesh.v[static_cast<size_t>(node)];
        if (k == 0) {
            detector->DeleteData(1);
            detector->StartNewDetection(1);
            previous = -1;
        }
        const auto start = BenchClock::now();
        detector->m_DetectionMode = VtnDetectLine::Automatic;
        if (detector->GetInfoVertex(v) == -1) {
            std::fprintf(stderr, "no record at click %d\n", c);
            return 1;
        }
        detector->StartNewDetection(0);
        GMultiLine* path = nullptr;
        const long r = detector->AddNewNode(v, k, VtnDetectLine::SignedCurvature, path, nullptr, 0, -1.0f);
        // A line's first node makes no path: the clicks compared are those
        // that do, on both sides.
        if (previous >= 0)
            ours.push_back(Seconds(start));
        if (r > 1) {
            std::fprintf(stderr, "click %d: AddNewNode answered %ld\n", c, r);
            return 1;
        }
        if (path)
            oursPoints += path->GetNumber();
        if (previous >= 0) {
            const auto vtkStart = BenchClock::now();
            dijkstra->SetStartVertex(previous);
            dijkstra->SetEndVertex(node);
            dijkstra->Update();
            vtk.push_back(Seconds(vtkStart));
            vtkPoints += static_cast<size_t>(dijkstra->GetIdList()->GetNumberOfIds());
        }
        previous = node;
    }
    const double oursP95 = Percentile(ours, 0.95), vtkP95 = Percentile(vtk, 0.95);
    std::printf("clicks: ours %zu (median %.2f ms, p95 %.2f ms, %zu path points), VTK %zu paths (median %.2f ms, "
                "p95 %.2f ms, %zu path points), load %.2f\n",
                ours.size(), 1e3 * Percentile(ours, 0.5), 1e3 * oursP95, oursPoints, vtk.size(),
                1e3 * Percentile(vtk, 0.5), 1e3 * vtkP95, vtkPoints, LoadAverage());
    const double ratio = oursP95 > 0.0 ? vtkP95 / oursP95 : 0.0;
    std::printf("goal feature_path_click_p95: ours %.4f, VTK %.4f, ratio %.2f (needs 2): %s  load %.2f\n", oursP95,
                vtkP95, ratio, ratio >= 2.0 ? "met" : "not met", LoadAverage());
    return 0;
}
