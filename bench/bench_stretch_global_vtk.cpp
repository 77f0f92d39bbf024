// The lattice dialog's button-up: a 2 million vertex mesh deformed through
// a lattice of 4 x 4 x 4 rows with a moved control point (the preview of
// StretchGlobal::DeformPoly), against VTK's vtkBSplineTransform with a 4 x 4
// x 4 grid of displacements applied to the same points. The two alternate.
//
//   bench_stretch_global_vtk [quick] [rounds=3]
#include <vtkBSplineTransform.h>
#include <vtkImageData.h>
#include <vtkPoints.h>
#include <vtkSmartPointer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "bench/BenchWavyGrid.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshproc/StretchGlobal.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"

// Times one lattice deformation done twice, by StretchGlobal and by VTK, and prints the medians
// and their ratio. Both sides are set up before the loop from the same sheet and the same
// displacement (3, -2, 8) at node (1, 1, 3), so the rounds time only the deformation and the
// making of its output. The exit code is 0 whether or not the goal is met.
int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "quick";
    // The round count follows the optional word: "quick 5" reads it from argv[2], a lone "5" from
    // argv[1].
    const int rounds = argc > (quick ? 2 : 1) ? std::atoi(argv[quick ? 2 : 1]) : 3;
    const int side = quick ? 448 : 1415;  // 200,000 or 2,000,000 vertices
    std::vector<double> xyz;
    const std::unique_ptr<GPolyhedron> mesh = WavySheet(side, 10.0, xyz);
    std::printf("lattice button-up: %lu vertices, 4 x 4 x 4 rows\n", mesh->m_Vertices.GetCount());

    unsigned int counts[3] = {4, 4, 4};
    StretchGlobal lattice(*mesh, 0, 1.00001f, counts, nullptr);
    const long moved = lattice.GetCtrlPointIndex(1, 1, 3);
    GPointDouble p;
    lattice.GetControlPoint(moved, p);
    GPointDouble q(p.x + 3.0, p.y - 2.0, p.z + 8.0);
    lattice.SetControlPoint(moved, q);

    // The same displacement on VTK's grid of coefficients over the box.
    auto grid = vtkSmartPointer<vtkImageData>::New();
    GPointDouble lo, hi;
    mesh->GetBoundingBox(lo, hi, 1);
    grid->SetDimensions(4, 4, 4);
    grid->SetOrigin(lo.x, lo.y, lo.z);
    // Four nodes span three intervals, hence the division by 3. The floor keeps the z spacing
    // above zero for a flat sheet.
    grid->SetSpacing((hi.x - lo.x) / 3.0, (hi.y - lo.y) / 3.0, std::max(1e-9, (hi.z - lo.z) / 3.0));
    grid->AllocateScalars(VTK_DOUBLE, 3);
    // AllocateScalars leaves the memory uninitialised, so each component is zeroed before the one
    // moved node is set.
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                for (int c = 0; c < 3; ++c)
                    grid->SetScalarComponentFromDouble(i, j, k, c, 0.0);
    grid->SetScalarComponentFromDouble(1, 1, 3, 0, 3.0);
    grid->SetScalarComponentFromDouble(1, 1, 3, 1, -2.0);
    grid->SetScalarComponentFromDouble(1, 1, 3, 2, 8.0);
    auto transform = vtkSmartPointer<vtkBSplineTransform>::New();
    transform->SetCoefficientData(grid);
    transform->SetBorderModeToEdge();
    transform->Update();
    auto in = vtkSmartPointer<vtkPoints>::New();
    // vtkPoints stores floats by default; the type is set before any point goes in.
    in->SetDataTypeToDouble();
    for (size_t i = 0; i < xyz.size(); i += 3)
        in->InsertNextPoint(&xyz[i]);

    std::vector<double> ours, peer;
    for (int round = 0; round < rounds; ++round) {
        auto t = BenchClock::now();
        // Freed at the end of the round, after both times are taken, so releasing the mesh counts
        // for neither side.
        std::unique_ptr<GPolyhedron> out(lattice.DeformPoly(*mesh, 1));
        ours.push_back(Seconds(t));
        t = BenchClock::now();
        // TransformPoints appends to its output, so each round needs an empty one.
        auto result = vtkSmartPointer<vtkPoints>::New();
        result->SetDataTypeToDouble();
        transform->TransformPoints(in, result);
        peer.push_back(Seconds(t));
        std::printf("round %d: ours %.3f s, VTK %.3f s, load %.1f\n", round + 1, ours.back(), peer.back(),
                    LoadAverage());
    }
    const double a = Median(ours), b = Median(peer), ratio = b / a;
    std::printf("lattice button-up: ours %.3f s, VTK %.3f s, ratio %.2f, load %.1f\n", a, b, ratio, LoadAverage());
    // The test uses the unrounded ratio: 1.996 prints as 2.00 but is not met.
    std::printf("goal lattice button-up: %.2f %s\n", ratio, ratio >= 2.0 ? "met" : "not met");
    return 0;
}
