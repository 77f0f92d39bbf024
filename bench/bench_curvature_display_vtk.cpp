// The curvature display of a 1 million vertex torus end to end, as the
// command does it: the six curvature tables of the mesh (mean among them)
// and the colours of the mean curvature through a colour scale; against
// VTK's vtkCurvatures (mean, then Gaussian) with the colours of the mean
// through a vtkColorTransferFunction. Each side's error to the analytic mean
// curvature of the torus is printed with its time; the two alternate.
//
//   bench_curvature_display_vtk [quick] [rounds=3]
#include <vtkCellArray.h>
#include <vtkColorTransferFunction.h>
#include <vtkCurvatures.h>
#include <vtkDataArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableSimple.h"
#include "scene/colorscale/ColorGradient.h"

namespace {

constexpr double R = 3.0, r = 1.0;

// Flat arrays: three coordinates per vertex, three indices per triangle, and one mean value per
// vertex in the order of xyz.
struct Torus {
    std::vector<double> xyz;
    std::vector<int32_t> index;
    std::vector<double> mean;  // analytic, per vertex
};

// Lays out nu sections around the axis with nv vertices each around the tube. Vertex (i, j) is
// number i * nv + j, and the id function below depends on this order of insertion.
Torus MakeTorus(int nu, int nv)
{
    Torus t;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            const double a = 2 * M_PI * i / nu, b = 2 * M_PI * j / nv;
            t.xyz.insert(t.xyz.end(), {(R + r * std::cos(b)) * std::cos(a), (R + r * std::cos(b)) * std::sin(a),
                                       r * std::sin(b)});
            // This is half the sum of the principal curvatures 1/r and cos b / (R + r cos b). On
            // the outer side, b = 0, it gives (1 + 1/4) / 2 = 0.625.
            t.mean.push_back((R + 2 * r * std::cos(b)) / (2 * r * (R + r * std::cos(b))));
        }
    // The remainders join the last section and the last vertex of each section back to the first,
    // so the surface closes without repeated vertices: with nu = 400, id(400, 3) is 3.
    auto id = [&](int i, int j) { return ((i % nu) * nv) + (j % nv); };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            t.index.insert(t.index.end(), {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j), id(i + 1, j + 1),
                                           id(i, j + 1)});
    return t;
}

// Root mean square difference over the indices both lists have; the result is 0 when no value
// counts.
double RmsError(const std::vector<double>& analytic, const std::vector<double>& estimate)
{
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = 0; i < analytic.size() && i < estimate.size(); ++i) {
        // Non-finite and huge estimates are left out of both the sum and the count, since one of
        // them would swamp the mean.
        if (!std::isfinite(estimate[i]) || std::fabs(estimate[i]) > 1e30)
            continue;
        // Magnitudes are compared because the sign of a mean curvature depends on which way the
        // triangles face: -0.625 against 0.625 counts as no error.
        const double e = std::fabs(estimate[i]) - std::fabs(analytic[i]);
        sum += e * e;
        ++n;
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "quick";
    // The round count moves one place along when "quick" comes first: "quick 5" and "5" both give
    // 5 rounds, and without a number there are 3.
    const int rounds = argc > (quick ? 2 : 1) ? std::atoi(argv[quick ? 2 : 1]) : 3;
    const int nu = quick ? 400 : 1250, nv = quick ? 250 : 800;  // 100,000 or 1,000,000 vertices
    const Torus torus = MakeTorus(nu, nv);
    const long nvert = long(torus.xyz.size() / 3);
    long suppressed = 0;
    std::unique_ptr<TableSimpleOf<GPolyhedron>> meshes(GPolyhedron::ReadGlPoly(
        torus.xyz.data(), 1, nvert, torus.index.data(), 1, long(torus.index.size() / 3), false,
        static_cast<const char16_t*>(nullptr), suppressed, nullptr, 0.0f));
    // The table and the polyhedron have separate owners here, so this relies on deleting the table
    // leaving its elements alone.
    std::unique_ptr<GPolyhedron> mesh(meshes->GetAt(0));
    // The analytic values in the mesh's vertex order.
    std::vector<double> analytic(mesh->m_Vertices.GetCount());
    for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i) {
        const GVertex1& v = *mesh->m_Vertices.GetAt(i);
        // The values are worked out again from each position, so nothing depends on the mesh
        // keeping the input numbering. The distance rho from the axis gives the cosine of the tube
        // angle: rho = 4 gives 1 and a mean of 0.625, rho = 3 gives 0 and a mean of 0.5.
        const double rho = std::sqrt(v.x * v.x + v.y * v.y);
        const double cb = (rho - R) / r;
        analytic[i] = (R + 2 * r * cb) / (2 * r * (R + r * cb));
    }

    auto poly = vtkSmartPointer<vtkPolyData>::New();
    auto pts = vtkSmartPointer<vtkPoints>::New();
    // vtkPoints stores floats by default; doubles give VTK the same coordinates that ReadGlPoly
    // received.
    pts->SetDataTypeToDouble();
    for (long i = 0; i < nvert; ++i)
        pts->InsertNextPoint(&torus.xyz[size_t(i) * 3]);
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    for (size_t t = 0; t < torus.index.size(); t += 3) {
        const vtkIdType ids[3] = {torus.index[t], torus.index[t + 1], torus.index[t + 2]};
        cells->InsertNextCell(3, ids);
    }
    poly->SetPoints(pts);
    poly->SetPolys(cells);
    std::printf("curvature display: torus of %lu vertices\n", mesh->m_Vertices.GetCount());

    std::vector<double> ours, peer;
    double oursError = 0.0, peerError = 0.0;
    for (int round = 0; round < rounds; ++round) {
        const unsigned long n = mesh->m_Vertices.GetCount();
        // The clock starts before the tables are allocated and stops after the colours are
        // written, so allocation and the search for the range count too.
        auto t = BenchClock::now();
        std::vector<std::unique_ptr<TableCluster>> tables;
        // Plain pointers for the call only; the tables vector owns the objects and must outlive
        // the last read of raw[1].
        TableCluster* raw[6];
        long methods[6], smoothing[6], useMean[6];
        for (int k = 0; k < 6; ++k) {
            tables.push_back(std::make_unique<TableCluster>(4, 2000, n, true));
            raw[k] = tables.back().get();
            // Methods are numbered from 1, so raw[1] holds the result of method 2, which is the
            // one coloured and checked below.
            methods[k] = k + 1;
            smoothing[k] = 0;
            useMean[k] = 1;
        }
        char error[256] = "";
        if (mesh->CurvatureGetTable(6, methods, raw, smoothing, nullptr, nullptr, nullptr, useMean, nullptr, error) !=
            0) {
            std::printf("ours failed: %s\n", error);
            return 1;
        }
        std::vector<float> values(n);
        float lo = 1e30f, hi = -1e30f;
        for (unsigned long i = 0; i < n; ++i) {
            values[i] = *static_cast<const float*>(raw[1]->GetElm(i));
            // Values from 2e37 up, and NaN, for which the comparison is false, do not widen the
            // range; one of them would stretch the scale until the real values shared one colour.
            // They stay in the list that is coloured.
            if (values[i] < 2e37f) {
                lo = std::min(lo, values[i]);
                hi = std::max(hi, values[i]);
            }
        }
        ColorGradient scale;
        scale.InitGradient(lo + 0.00001f, hi - 0.00001f);
        std::vector<unsigned char> rgb(n * 3);
        scale.GetRGBfromVals(values.data(), n, rgb.data());
        ours.push_back(Seconds(t));
        // Measured once, after the time has been taken, because each round works on the same mesh.
        if (round == 0)
            oursError = RmsError(analytic, std::vector<double>(values.begin(), values.end()));

        t = BenchClock::now();
        // New filters are made in every round, since a VTK filter whose input has not changed
        // would return its earlier output without computing.
        auto mean = vtkSmartPointer<vtkCurvatures>::New();
        mean->SetInputData(poly);
        mean->SetCurvatureTypeToMean();
        mean->Update();
        auto gauss = vtkSmartPointer<vtkCurvatures>::New();
        gauss->SetInputData(poly);
        gauss->SetCurvatureTypeToGaussian();
        gauss->Update();
        // The array belongs to the output of the mean filter, so that filter has to live until the
        // last read of h in this round.
        vtkDataArray* h = mean->GetOutput()->GetPointData()->GetArray("Mean_Curvature");
        double range[2];
        h->GetRange(range);
        auto ctf = vtkSmartPointer<vtkColorTransferFunction>::New();
        ctf->AddRGBPoint(range[0], 0, 0, 1);
        ctf->AddRGBPoint(range[1], 1, 0, 0);
        std::vector<unsigned char> theirs(size_t(nvert) * 3);
        for (vtkIdType i = 0; i < nvert; ++i) {
            double c[3];
            ctf->GetColor(h->GetTuple1(i), c);
            // GetColor returns components from 0 to 1; the cast drops the fraction, so 0.5 becomes
            // 127.
            for (int k = 0; k < 3; ++k)
                theirs[size_t(i) * 3 + size_t(k)] = static_cast<unsigned char>(c[k] * 255.0);
        }
        peer.push_back(Seconds(t));
        if (round == 0) {
            std::vector<double> est(static_cast<size_t>(nvert));
            for (vtkIdType i = 0; i < nvert; ++i)
                est[size_t(i)] = h->GetTuple1(i);
            // The input order serves here because vtkCurvatures passes the points through
            // unchanged, so value i belongs to vertex i of the torus.
            peerError = RmsError(torus.mean, est);
        }
        std::printf("round %d: ours %.3f s, VTK %.3f s, load %.1f\n", round + 1, ours.back(), peer.back(),
                    LoadAverage());
    }
    // VTK's time over ours: medians of 0.2 s for ours and 0.5 s for VTK give 2.5.
    const double a = Median(ours), b = Median(peer), ratio = b / a;
    std::printf("curvature display: ours %.3f s (rms error %.4g), VTK %.3f s (rms error %.4g), ratio %.2f, load %.1f\n",
                a, oursError, b, peerError, ratio, LoadAverage());
    // Speed alone does not meet the goal: the ratio must reach 2 and our error must be no larger
    // than VTK's.
    std::printf("goal curvature display: %.2f %s\n", ratio,
                ratio >= 2.0 && oursError <= peerError ? "met" : "not met");
    // A goal that is not met shows only in the printed line; the exit code is still 0.
    return 0;
}
