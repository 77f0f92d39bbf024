// GSurf::CircleExtract: the circle a face border of a surface set follows
// near a picked point (the trimmed edge of a round hole).
#include <cmath>
#include <memory>
#include <vector>

#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Util1.h"

// Projects the picked point onto the faces, takes the border loop of the nearest face, and fits a
// circle through three of five neighbouring loop vertices, checking it with the other two. The
// steps run in that order because each one narrows the input of the next.
long GSurf::CircleExtract(GPointDouble picked, GPointDouble& centre, double& radius, GVector3& axis, char* error)
{
    // The code an exception returns: it is advanced before each phase, so a throw reports the
    // phase it interrupted.
    long stage = 2;
    try {
        // The face the picked point projects onto, nearest first.
        TableSimpleOf<GPolyhedron> faces = GetPolyTable(0);
        GPolyhedron* face = nullptr;
        GPointDouble proj;
        double best = 0;
        for (unsigned long i = 0; i < faces.m_Count; ++i) {
            GPointDouble p;
            GTriangle1* t = nullptr;
            if (faces.GetAt(i)->GetProjPoint(picked, nullptr, p, t, nullptr, 0, nullptr) != 0 || !t)
                continue;
            const double d = GPointDouble::DistSquare(p, picked);
            // The strict comparison keeps the earlier face when two are equally near.
            if (!face || d < best)
                face = faces.GetAt(i), proj = p, best = d;
        }
        if (!face)
            return 2;
        stage = 3;
        double dist = 0;
        GPointDouble onLoop;
        long segment = -1;
        std::unique_ptr<GMultiLine> loop(face->ContourClosest(proj, nullptr, 0, &dist, &onLoop, &segment));
        if (!loop)
            return 3;
        stage = 4;
        const long n = static_cast<long>(loop->GetNumber());
        if (segment < 0 || segment >= n)
            return 4;
        long nearest = segment;
        // The nearer end of the closest segment is the start vertex; the last index has no
        // following one to compare.
        if (segment + 1 < n && GPointDouble::DistSquare(*loop->GetElm(segment + 1), proj) <
                                   GPointDouble::DistSquare(*loop->GetElm(segment), proj))
            nearest = segment + 1;
        // The nearest vertex, then its neighbours alternately ahead and behind.
        std::vector<long> group{nearest};
        // With nearest 10 in a long loop the group is 10, 11, 9, 12, 8. Indices do not wrap and 0
        // is not taken as a neighbour, so nearest 1 gives 1, 2, 3, 4, 5.
        for (long a = 1; a < 10 && group.size() < 5; ++a)
            for (long i : {nearest + a, nearest - a})
                if (group.size() < 5 && i > 0 && i < n)
                    group.push_back(i);
        if (group.size() < 5)
            return 4;
        const GPointDouble g0 = *loop->GetElm(group[0]), g1 = *loop->GetElm(group[1]);
        const GPointDouble g2 = *loop->GetElm(group[2]), g3 = *loop->GetElm(group[3]);
        const GPointDouble g4 = *loop->GetElm(group[4]);
        GPointDouble c;
        double sq = 0;
        // The start vertex and the two added last define the circle; g1 and g2 stay independent
        // for the check below.
        if (Util1::Circle3Points3D(c, sq, g0, g3, g4) != 0)
            return 1;
        // Relative tolerance: a radius of 10 allows 0.002.
        const double r = std::sqrt(sq), tolerance = r / 5000;
        if (std::fabs(GPointDouble::Distance(c, g1) - r) > tolerance ||
            std::fabs(GPointDouble::Distance(c, g2) - r) > tolerance)
            return 1;
        GVector3 n1 = GVector3::GetNormal(c, g3, g4, 0);
        // The squared normal grows with the fourth power of the radius, hence sq * sq. On a
        // diameter the centre is collinear with g3 and g4, so g0 replaces it.
        if (n1.SquareNorm() <= sq * sq * 1e-24)  // g3 and g4 on a diameter
            n1 = GVector3::GetNormal(g0, g3, g4, 0);
        n1.SetNormed();
        centre = c;
        radius = r;
        axis = n1;
        return 0;
    } catch (...) {
        // Without a buffer the exception still ends here, and only the code tells of it.
        if (error)
            E_Exception::CatchToBuffer(error);
        return stage;
    }
}
