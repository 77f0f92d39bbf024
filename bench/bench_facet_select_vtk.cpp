// The polygon selection of the clean and separate command ("Inside
// strictly", visible faces only): a 1,000-point polygon on a wavy 2
// million-triangle scan with an occluding plate above part of it, against
// VTK's vtkSelectPolyData on the same loop (given on the surface, as it
// needs). VTK 9.1 reserves (cells / 2)^2 ids when it extracts the
// selected cells itself (8 TB here), so it gives its selection scalars and
// the cells whose three corners are inside (scalar below zero) are counted
// in its time. Ours and VTK alternate; one line per pair with the load average,
// then the goal (ours 2 times faster).
//   bench_facet_select_vtk [quick] [pairs=3]
#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkDataArray.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSelectPolyData.h>
#include <vtkSmartPointer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

double Height(double x, double y)
{
    return 0.3 * std::sin(0.37 * x) * std::cos(0.23 * y);
}

}  // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    int pairs = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "quick"))
            quick = true;
        else if (!std::strncmp(argv[i], "pairs=", 6))
            pairs = std::max(1, std::atoi(argv[i] + 6));
    }
    // The scan: n x n cells over [0, n]^2, two triangles a cell.
    const int n = quick ? 200 : 1000;
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            pts.push_back({double(i), double(j), Height(i, j)});
    auto id = [n](int i, int j) { return j * (n + 1) + i; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    topotest::Mesh scan;
    topotest::Build(scan, pts, tris);
    // The occluder: a flat plate of 10 x 10 cells over the polygon's middle,
    // well above the scan.
    std::vector<std::array<double, 3>> platePts;
    std::vector<topotest::Tri> plateTris;
    const double side = 0.1 * n, x0 = 0.45 * n, y0 = 0.45 * n;
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i)
            platePts.push_back({x0 + side * i / 10, y0 + side * j / 10, 10.0});
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) {
            const int a = j * 11 + i;
            plateTris.push_back({a, a + 1, a + 12});
            plateTris.push_back({a, a + 12, a + 11});
        }
    topotest::Mesh plate;
    topotest::Build(plate, platePts, plateTris);
    TableSimpleOf<GPolyhedron> meshes, occluders;
    meshes.RecordNewElm_I(scan.poly);
    occluders.RecordNewElm_I(plate.poly);

    // The polygon: a wobbly closed loop of 1,000 points around the centre.
    const int loopPoints = 1000;
    std::vector<std::array<double, 2>> loop;
    for (int k = 0; k < loopPoints; ++k) {
        const double th = 2.0 * M_PI * k / loopPoints, r = n * (0.3 + 0.02 * std::sin(7 * th));
        loop.push_back({0.5 * n + r * std::cos(th), 0.5 * n + r * std::sin(th)});
    }
    GMultiLine polygon;
    for (const auto& p : loop)
        polygon.InsertLast(GVertex(p[0], p[1], 20.0), 0.0f);
    polygon.InsertLast(GVertex(loop[0][0], loop[0][1], 20.0), 0.0f);
    const double down[3] = {0, 0, -1};
    const unsigned long flags = 3 | 8;  // visible, facing the viewer; inside strictly

    vtkNew<vtkPolyData> peer;
    {
        vtkNew<vtkPoints> p;
        p->SetNumberOfPoints(vtkIdType(pts.size()));
        for (size_t i = 0; i < pts.size(); ++i)
            p->SetPoint(vtkIdType(i), pts[i][0], pts[i][1], pts[i][2]);
        vtkNew<vtkCellArray> cells;
        cells->AllocateExact(vtkIdType(tris.size()), vtkIdType(3 * tris.size()));
        for (const auto& t : tris) {
            const vtkIdType c[3] = {t[0], t[1], t[2]};
            cells->InsertNextCell(3, c);
        }
        peer->SetPoints(p);
        peer->SetPolys(cells);
    }
    vtkNew<vtkPoints> peerLoop;
    for (const auto& p : loop)
        peerLoop->InsertNextPoint(p[0], p[1], Height(p[0], p[1]));
    std::printf("facet selection of a %d-point polygon on %zu triangles, occluder of %zu\n", loopPoints, tris.size(),
                plateTris.size());

    std::vector<double> oursTimes, peerTimes;
    for (int pair = 0; pair < pairs; ++pair) {
        TableSimpleOf<GTriangle1> found;
        char error[256] = {0};
        auto t0 = BenchClock::now();
        const long r = GPolyhedron::GetTriInPolygonRT(meshes, &occluders, polygon, 0.0f, down, &found, nullptr, flags,
                                                      error);
        oursTimes.push_back(Seconds(t0));
        if (r > 1) {
            std::printf("ours failed (%ld): %s\n", r, error);
            return 1;
        }

        t0 = BenchClock::now();
        vtkNew<vtkSelectPolyData> select;
        select->SetInputData(peer);
        select->SetLoop(peerLoop);
        select->SetSelectionModeToSmallestRegion();
        select->GenerateSelectionScalarsOn();
        select->Update();
        vtkPolyData* out = select->GetOutput();
        vtkDataArray* inside = out->GetPointData()->GetScalars();
        vtkIdType peerCount = 0;
        if (inside) {
            vtkIdType count = 0;
            const vtkIdType* corners = nullptr;
            auto it = vtk::TakeSmartPointer(out->GetPolys()->NewIterator());
            for (it->GoToFirstCell(); !it->IsDoneWithTraversal(); it->GoToNextCell()) {
                it->GetCurrentCell(count, corners);
                bool in = true;
                for (vtkIdType k = 0; k < count && in; ++k)
                    in = inside->GetTuple1(corners[k]) < 0.0;
                peerCount += in;
            }
        }
        peerTimes.push_back(Seconds(t0));
        std::printf("  pair %d: ours %.3f s (%lu triangles), VTK vtkSelectPolyData %.3f s (%lld cells), ratio %.2f, "
                    "load %.1f\n",
                    pair, oursTimes.back(), found.m_Count, peerTimes.back(), (long long)peerCount,
                    peerTimes.back() / oursTimes.back(), LoadAverage());
    }
    const double ratio = Median(peerTimes) / Median(oursTimes);
    std::printf("goal facet_select: %.2f %s\n", ratio, ratio >= 2.0 ? "met" : "not met");
    return 0;
}
