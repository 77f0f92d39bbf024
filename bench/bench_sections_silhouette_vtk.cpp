// Radial sections and the silhouette of a 2 million-triangle scan against
// VTK, ours and the peer alternated, each case with its goal line:
//   goal radial sections: ours <s>, vtk <s>, ratio <r> (needs 2): met|not met (load <l>)
//   goal silhouette: ours <s>, vtk <s>, ratio <r> (needs 2): met|not met (load <l>)
// Radial: 360 half-planes about a vertical axis through the scan's middle
// (GPolyhedron::SectionRadial) against vtkCutter with one plane per angle
// and vtkStripper joining the segments. Silhouette: ContourView along Z,
// kind 0, against vtkPolyDataSilhouette along the same vector and
// vtkStripper.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <vtkCellArray.h>
#include <vtkCutter.h>
#include <vtkNew.h>
#include <vtkPlane.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataSilhouette.h>
#include <vtkStripper.h>

#include "bench/BenchTiming.h"
#include "bench/BenchWavyGrid.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"

namespace {

// Copies the mesh into VTK's arrays. Points are numbered by their position in m_Vertices while
// triangles name them by m_Index, so the two must agree, or the VTK side would cut another
// surface.
void ToVtk(const GPolyhedron& m, vtkPolyData& out)
{
    vtkNew<vtkPoints> p;
    p->SetNumberOfPoints(vtkIdType(m.m_Vertices.GetCount()));
    for (unsigned long i = 0; i < m.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = m.m_Vertices.GetAt(i);
        p->SetPoint(vtkIdType(i), v->x, v->y, v->z);
    }
    vtkNew<vtkCellArray> cells;
    // Reserves one cell per triangle and three point ids for each, so the insertions below need
    // not grow the arrays.
    cells->AllocateExact(vtkIdType(m.m_Triangles.GetCount()), vtkIdType(3 * m.m_Triangles.GetCount()));
    for (unsigned long i = 0; i < m.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = m.m_Triangles.GetAt(i);
        const vtkIdType c[3] = {vtkIdType(t->m_Vertex[0]->m_Index), vtkIdType(t->m_Vertex[1]->m_Index),
                                vtkIdType(t->m_Vertex[2]->m_Index)};
        cells->InsertNextCell(3, c);
    }
    // The polydata takes its own references, so both arrays outlive the local vtkNew handles.
    out.SetPoints(p);
    out.SetPolys(cells);
}

void Goal(const char* name, double ours, double peer, double needs)
{
    // Peer time over ours, so above 1 means ours is faster: 0.5 s against 1.2 s gives 2.40, which
    // meets a goal of 2. A zero time of ours gives ratio 0 and counts as not met.
    const double ratio = ours > 0.0 ? peer / ours : 0.0;
    std::printf("goal %s: ours %.3f s, vtk %.3f s, ratio %.2f (needs %.0f): %s (load %.2f)\n", name, ours, peer, ratio,
                needs, ratio >= needs ? "met" : "not met", LoadAverage());
}

}  // namespace

int main(int argc, char** argv)
{
    const int side = argc > 1 ? std::atoi(argv[1]) : 1000;  // 2 side^2 triangles
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    std::unique_ptr<GPolyhedron> mesh(WavyScan(side));
    vtkNew<vtkPolyData> peer;
    // Converted once, ahead of the rounds, so VTK's times hold no copying of the mesh.
    ToVtk(*mesh, *peer);
    std::printf("scan of %lu triangles\n", mesh->m_Triangles.GetCount());
    // Two points on the vertical line x = y = 50, the same line that VTK's planes turn about
    // through their origin (50, 50, 0).
    const GPointDouble axis1(50, 50, -10), axis2(50, 50, 10);
    const int angles = 360;

    std::vector<double> oursRadial, peerRadial, oursSil, peerSil;
    unsigned long oursLines = 0, peerLines = 0, oursSilLines = 0, peerSilLines = 0;
    // Every round adds one time to each of the four lists, and Goal gets their medians. The
    // polyline counts are overwritten, so those printed come from the last round.
    for (int round = 0; round < rounds; ++round) {
        {
            auto t0 = BenchClock::now();
            std::unique_ptr<TableSimpleOf<GMultiLine>> lines(
                mesh->SectionRadial(axis1, axis2, nullptr, angles, 2.0 * M_PI, 0, 0, 0, 0.0f, nullptr, 0.0));
            // The clock stops before DeleteAll and the table's destruction, so releasing the
            // result is not timed. A null result counts as zero polylines.
            oursRadial.push_back(Seconds(t0));
            oursLines = lines ? lines->m_Count : 0;
            if (lines)
                lines->DeleteAll();
        }
        {
            // The timed span includes setting up the pipeline as well as all the cuts. The
            // pipeline is built once and reused for every angle.
            auto t0 = BenchClock::now();
            unsigned long count = 0;
            vtkNew<vtkPlane> plane;
            plane->SetOrigin(50, 50, 0);
            vtkNew<vtkCutter> cutter;
            cutter->SetInputData(peer);
            cutter->SetCutFunction(plane);
            vtkNew<vtkStripper> stripper;
            stripper->SetInputConnection(cutter->GetOutputPort());
            // Lets the stripper join polylines that meet end to end, so the count is of joined
            // lines, not of fragments.
            stripper->JoinContiguousSegmentsOn();
            for (int k = 0; k < angles; ++k) {
                const double a = 2.0 * M_PI * k / angles;
                // The normal is perpendicular to the direction (cos a, sin a), so the plane holds
                // both the axis and that direction. At k = 90 it is (-1, 0, 0), the plane x = 50;
                // k = 270 gives the same plane with its normal reversed. A full plane reaches both
                // sides of the axis, so the VTK count is not directly comparable with that of
                // half-planes.
                plane->SetNormal(-std::sin(a), std::cos(a), 0.0);
                // Changing the normal marks the plane as modified, so this runs the cutter and the
                // stripper again. The output holds the current angle alone, hence the sum in
                // count.
                stripper->Update();
                count += static_cast<unsigned long>(stripper->GetOutput()->GetNumberOfLines());
            }
            peerRadial.push_back(Seconds(t0));
            peerLines = count;
        }
        {
            auto t0 = BenchClock::now();
            char error[256] = {0};
            std::unique_ptr<TableSimpleOf<GMultiLine>> lines(
                mesh->ContourView(GVector3(0, 0, 1), 0.0f, 0, 0, 0, nullptr, error));
            oursSil.push_back(Seconds(t0));
            oursSilLines = lines ? lines->m_Count : 0;
            if (lines)
                lines->DeleteAll();
        }
        {
            auto t0 = BenchClock::now();
            vtkNew<vtkPolyDataSilhouette> silhouette;
            silhouette->SetInputData(peer);
            // Takes the view direction from the vector set below rather than from a camera, so no
            // renderer is needed.
            silhouette->SetDirectionToSpecifiedVector();
            silhouette->SetVector(0, 0, 1);
            // Edges that belong to a single triangle are output too, not just those between a
            // front and a back face.
            silhouette->BorderEdgesOn();
            vtkNew<vtkStripper> stripper;
            stripper->SetInputConnection(silhouette->GetOutputPort());
            stripper->JoinContiguousSegmentsOn();
            // Filters run on demand: the silhouette is computed here, so this call must come
            // before the time is taken and the output read.
            stripper->Update();
            peerSil.push_back(Seconds(t0));
            peerSilLines = static_cast<unsigned long>(stripper->GetOutput()->GetNumberOfLines());
        }
    }
    std::printf("radial sections: ours %lu polylines, vtk %lu polylines (a full plane per angle)\n", oursLines,
                peerLines);
    std::printf("silhouette: ours %lu polylines, vtk %lu polylines\n", oursSilLines, peerSilLines);
    Goal("radial sections", Median(oursRadial), Median(peerRadial), 2.0);
    Goal("silhouette", Median(oursSil), Median(peerSil), 2.0);
    return 0;
}
