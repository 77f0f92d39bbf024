/*
 * Fits a straight line to the points of a cloud, optionally through a forced point, along a forced
 * tangent, or both, leaving out the worst points one at a time. FitShape reads the controls, picks
 * the mode, hands the points to FitLine and turns the resulting segment into a polyline, a status
 * text and a record that AddLabelInfo reads later. The handlers for typing, ticking and picking
 * change the same six coordinates and then recompute. Two flags tie this together: m_Exchanging
 * silences the edit handlers while code writes to the controls, and m_Showing lets FitLine fill in
 * coordinates that are still zero.
 */
#include "app/commands/alignment/DlgBestLineTab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/commands/alignment/DlgBestShape.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/annotation/CmdAliveToken.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/DlgGenericLabel.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/annotation/LabelInfo.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {

// The IdsCalculation text is used as a printf format in FitShape, so its %d, %.3g, %.3g must stay
// in step with the arguments there: point count, worst distance, standard deviation.
const CmdTextEntry kTexts[] = {
    {DlgBestLineTab::IdsError, "An error occurred while computing with these parameters."},
    {DlgBestLineTab::IdsBestLine, "Best Line"},
    {DlgBestLineTab::IdsCalculation,
     "Calculation with %d points; Distance of the worse point used for computation: %.3g; Standard deviation "
     "distance: %.3g"},
    {DlgBestLineTab::IdsPoints, "Best Line Points"},
    {DlgBestLineTab::IdsEliminated, "Line eliminated points"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }
VtnString Wide(int id) { return VtnString::FromUtf8(Text(id).c_str()); }

struct Line {
    GPointDouble point;
    GVector3 dir;  // unit
};

double Dist(const GPointDouble& a, const GPointDouble& b) { return GVector3(a, b).Norm(); }

// Index of the point farthest from p among points[from..]; ties keep the
// earlier one.
size_t Farthest(const std::vector<GPointDouble>& points, const GPointDouble& p, size_t from)
{
    size_t best = from;
    // Starting below zero makes the first candidate win even at distance 0. The caller must pass a
    // from smaller than the number of points, otherwise the returned index is out of range.
    double d = -1.0;
    for (size_t i = from; i < points.size(); ++i) {
        const double e = Dist(points[i], p);
        if (e > d) {
            d = e;
            best = i;
        }
    }
    return best;
}

// ClipLineToBox takes its bounding box from a GMultiLine, so the working points are wrapped in one
// just for that call.
GMultiLine Polyline(const std::vector<GPointDouble>& points)
{
    GMultiLine line;
    for (const GPointDouble& p : points)
        line.InsertLast(p, 0.0f);
    return line;
}

// The distances of the pass (single precision), the worst point (first
// strictly largest) and the RMS distance.
struct Distances {
    std::vector<float> d;
    size_t worst = 0;
    double rms = 0.0;
};

Distances Measure(const std::vector<GPointDouble>& points, const Line& line)
{
    Distances out;
    out.d.resize(points.size());
    double sum = 0.0;
    // The distance helper wants two points of the line; point + dir serves as the second, which
    // requires a direction that is not zero.
    const GPointDouble b = line.point + line.dir;
    for (size_t i = 0; i < points.size(); ++i) {
        const float d = static_cast<float>(std::sqrt(Util1::SquareDistPtInfLine(points[i], line.point, b)));
        out.d[i] = d;
        // Squares the value already rounded to single precision, so the RMS agrees with the
        // distances stored in d.
        sum += static_cast<double>(d) * d;
        if (d > out.d[out.worst])
            out.worst = i;
    }
    // With no points d stays empty while worst is still 0, so check d before indexing it with
    // worst.
    out.rms = points.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(points.size()));
    return out;
}

// The segment of the line over the points: projections of the points with
// the smallest and largest dot product with the direction.
void SpanOver(const std::vector<GPointDouble>& points, const Line& line, GPointDouble& p1, GPointDouble& p2)
{
    // Needs at least one point, since points[lo] and points[hi] are read unconditionally. The ends
    // come out ordered along the direction: p1 has the smallest dot product, p2 the largest.
    size_t lo = 0, hi = 0;
    double dlo = 0.0, dhi = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double t = line.dir.x * points[i].x + line.dir.y * points[i].y + line.dir.z * points[i].z;
        if (i == 0 || t < dlo) {
            dlo = t;
            lo = i;
        }
        if (i == 0 || t > dhi) {
            dhi = t;
            hi = i;
        }
    }
    const GPointDouble b = line.point + line.dir;
    Util1::ProjPtLine(p1, points[lo], line.point, b, 0);
    Util1::ProjPtLine(p2, points[hi], line.point, b, 0);
}

}  // namespace

DlgBestLineTab::DlgBestLineTab(DlgBestShape* host) : VtnDialog(IDD, "Line"), DlgBestShapeTab(host)
{
    AddGroupBox(IDC_GROUP_POINT, " Point On The Line");
    AddCheckBox(IDC_FORCE_POINT, "Force point", 0, IDC_GROUP_POINT);
    AddButton(IDC_CLICK_POINT, "Click point", VtnStyleDisabled | VtnStyleSameRow, IDC_GROUP_POINT);
    // The edits and both pick buttons start disabled, matching the unticked boxes; EnableInputs
    // switches them later. Only the X edit begins a new row, with Y and Z placed beside it.
    for (int id : {IDC_POINT_X, IDC_POINT_Y, IDC_POINT_Z})
        AddEdit(id, VtnStyleDisabled | (id == IDC_POINT_X ? 0u : unsigned(VtnStyleSameRow)), IDC_GROUP_POINT).Extent(48);
    AddGroupBox(IDC_GROUP_TANGENT, "Tangent To The Line");
    AddCheckBox(IDC_FORCE_TANGENT, "Force Tangent", 0, IDC_GROUP_TANGENT);
    AddButton(IDC_CLICK_VECTOR, "Click vector", VtnStyleDisabled | VtnStyleSameRow, IDC_GROUP_TANGENT);
    for (int id : {IDC_TANGENT_X, IDC_TANGENT_Y, IDC_TANGENT_Z})
        AddEdit(id, VtnStyleDisabled | (id == IDC_TANGENT_X ? 0u : unsigned(VtnStyleSameRow)), IDC_GROUP_TANGENT)
            .Extent(48);
    OnClicked(IDC_FORCE_POINT, [this] { OnForcePoint(); });
    OnClicked(IDC_FORCE_TANGENT, [this] { OnForceTangent(); });
    OnClicked(IDC_CLICK_POINT, [this] { OnClickPoint(); });
    OnClicked(IDC_CLICK_VECTOR, [this] { OnClickVector(); });
    // The order X, Y, Z matters: k is passed to the handlers as the axis, and they use it to index
    // their own arrays of ids and members.
    const int point[3] = {IDC_POINT_X, IDC_POINT_Y, IDC_POINT_Z};
    const int tangent[3] = {IDC_TANGENT_X, IDC_TANGENT_Y, IDC_TANGENT_Z};
    for (int k = 0; k < 3; ++k) {
        OnChanged(point[k], [this, k] { OnPointChange(k); });
        OnChanged(tangent[k], [this, k] { OnTangentChange(k); });
    }
}

DlgBestLineTab::~DlgBestLineTab()
{
    // A marker that sits in the document tree is removed through m_Host->Doc(), so the host and
    // its document must still exist when the tab is destroyed.
    DeletePointMarker();
    DeleteVectorMarker();
}

bool DlgBestLineTab::OnInitDialog()
{
    // Filling the edits for the first time would otherwise count as typing and start OnPointChange
    // and OnTangentChange.
    m_Exchanging = true;
    VtnDialog::OnInitDialog();
    m_Exchanging = false;
    return true;
}

void DlgBestLineTab::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_POINT_X, m_PointX);
    dx.Text(IDC_POINT_Y, m_PointY);
    dx.Text(IDC_POINT_Z, m_PointZ);
    dx.Text(IDC_TANGENT_X, m_TangentX);
    dx.Text(IDC_TANGENT_Y, m_TangentY);
    dx.Text(IDC_TANGENT_Z, m_TangentZ);
    dx.Check(IDC_FORCE_POINT, m_ForcePoint);
    dx.Check(IDC_FORCE_TANGENT, m_ForceTangent);
    // Checked only when reading from the controls, after all six values have been transferred. A
    // NaN or infinity would otherwise spread through the sums of the fit.
    if (dx.IsSaving())
        for (double v : {m_PointX, m_PointY, m_PointZ, m_TangentX, m_TangentY, m_TangentZ})
            if (!std::isfinite(v))
                dx.Fail("The values must be finite numbers.");
}

void DlgBestLineTab::ToControls()
{
    if (!IsWindow())
        return;
    // The flag is dropped to false, not restored to its former value, so calling this in the
    // middle of another exchange would end that exchange's protection early.
    m_Exchanging = true;
    UpdateData(false);
    m_Exchanging = false;
}

// Finds the segment of the line through a and b that covers the bounding box of the points, by
// projecting the eight corners and keeping the extreme parameters. It can be longer than the span
// of the points themselves: for (0,2,0) and (2,0,0) with a line along (1,1,0) through the origin,
// both points project to (1,1,0), but the corners give (0,0,0) to (2,2,0). Returns 1, leaving p1
// and p2 untouched, when there are no points, no box, or a equals b.
long DlgBestLineTab::ClipLineToBox(const GMultiLine& points, const GPointDouble& a, const GPointDouble& b,
                                   GPointDouble& p1, GPointDouble& p2)
{
    GPointDouble lo, hi;
    if (points.GetNumber() == 0 || points.GetBoundingBox(lo, hi) != 0)
        return 1;
    if (GVector3(a, b).SquareNorm() == 0.0)
        return 1;
    double tmin = 0.0, tmax = 0.0;
    for (int k = 0; k < 8; ++k) {
        // The three bits of k choose low or high per axis: k = 5 is binary 101 and gives (hi.x,
        // lo.y, hi.z).
        const GPointDouble corner(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z);
        GPointDouble proj;
        const double t = Util1::ProjPtLine(proj, corner, a, b, 0);
        if (k == 0 || t < tmin) {
            tmin = t;
            p1 = proj;
        }
        if (k == 0 || t > tmax) {
            tmax = t;
            p2 = proj;
        }
    }
    return 0;
}

// Works on its own copy of the points, so the input is not altered by the eliminations. Returns 0
// on success, 1 for no points or a failed clipping, and 2 for degenerate input: a single point, a
// zero tangent when one is required, or a fit that has no usable direction. FitShape treats every
// nonzero code alike.
long DlgBestLineTab::FitLine(unsigned long count, int mode, const GMultiLine& input, GPointDouble& p1,
                             GPointDouble& p2, GCloud* rejected, GCloud* kept, float& worst, float& rms)
{
    std::vector<GPointDouble> points;
    for (unsigned long i = 0; i < input.GetNumber(); ++i) {
        const GVertex* v = input.GetVertex(i);
        points.emplace_back(v->x, v->y, v->z);
    }
    // Emptied ahead of the first return, so that input with too few points cannot leave the points
    // of an earlier fit in these clouds. Either pointer may be null.
    for (GCloud* c : {rejected, kept})
        if (c) {
            c->Empty();
            c->SetType(1, 0.0f, 0.0f, nullptr);
        }
    m_Passes = 0;
    if (points.empty())
        return 1;
    // Also protects the unsigned size() - 2 further down, which would wrap around for fewer than
    // two points.
    if (points.size() < 2)
        return 2;
    // Only while the page is being shown are missing values proposed: the centroid for the point,
    // and the vector from the first point to the one farthest from it for the tangent. For
    // (0,0,0), (1,0,0), (5,0,0) that gives the point (2,0,0) and the tangent (5,0,0). All three
    // coordinates at zero counts as missing, so a point really at the origin is replaced too.
    if (m_Showing) {
        if (m_PointX == 0.0 && m_PointY == 0.0 && m_PointZ == 0.0) {
            GPointDouble g;
            for (const GPointDouble& p : points)
                g += p;
            g = GPointDouble(g.x / points.size(), g.y / points.size(), g.z / points.size());
            m_PointX = g.x;
            m_PointY = g.y;
            m_PointZ = g.z;
        }
        if (m_TangentX == 0.0 && m_TangentY == 0.0 && m_TangentZ == 0.0) {
            const GPointDouble a = points[Farthest(points, points[0], 1)];
            const GPointDouble b = points[Farthest(points, a, 0)];
            const GVector3 t(points[0], a);
            m_TangentX = t.x;
            m_TangentY = t.y;
            m_TangentZ = t.z;
            p1 = b;
        }
    }
    const GPointDouble F(m_PointX, m_PointY, m_PointZ);
    const GVector3 T(m_TangentX, m_TangentY, m_TangentZ);
    if ((mode == ModeTangent || mode == ModeBoth) && T.SquareNorm() == 0.0)
        return 2;
    // At most all but two working points are left out: a line needs two.
    const unsigned long c = std::min<unsigned long>(count, points.size() - 2);
    // Iteration stops once the RMS changes by no more than this. The number left out is already
    // capped here: 5 points with a count of 10 give c = 3, so two points remain.
    const double accuracy = Util1::AbsoluteAccuracyGet();
    Line line;
    Distances dist;

    // One fit of the line to the working points; false when degenerate.
    auto fitPass = [&]() -> long {
        // With the direction fixed, one step is enough: the least-squares line along a given
        // direction passes through the centroid, and in ModeBoth the forced point takes the
        // centroid's place. This branch does not add to m_Passes.
        if (mode == ModeBoth || mode == ModeTangent) {
            GPointDouble a = F;
            if (mode == ModeTangent) {
                GPointDouble g;
                for (const GPointDouble& p : points)
                    g += p;
                a = GPointDouble(g.x / points.size(), g.y / points.size(), g.z / points.size());
            }
            if (ClipLineToBox(Polyline(points), a, a + T, p1, p2) != 0)
                return 1;
            GVector3 d = T;
            d.SetNormed();
            line = {a, d};
            dist = Measure(points, line);
            return 0;
        }
        GPointDouble q1, q2;
        if (mode == ModePoint) {
            q1 = F;
            q2 = points[Farthest(points, F, 1)];
        } else {
            // The first axis comes from two far apart points: the farthest from the first point,
            // then the farthest from that one. The iterations below then correct it.
            q1 = points[0];
            q2 = points[Farthest(points, q1, 1)];
            q1 = points[Farthest(points, q2, 0)];
        }
        double previous = 1e100;
        // Each round turns the current axis into Z, regresses x and y on z, and takes the result
        // as the next axis. The regression measures offsets across Z, which equal the true
        // distances to the line only when the line lies along Z; repeating the alignment closes
        // that gap. The 200 rounds are an upper bound.
        for (int iteration = 0; iteration < 200; ++iteration) {
            GVector3 d;
            if (mode == ModePoint) {
                // Keeps whichever end of the last span lies farther from F, because a direction
                // taken from a very near point is poorly determined.
                if (Dist(q2, F) < Dist(q1, F))
                    q2 = q1;
                d = GVector3(F, q2);
            } else {
                d = GVector3(q1, q2);
            }
            Matrix3x3 m;
            // Mind the opposite conventions: InitLandmarkZ is taken as successful when it returns
            // 0, InitInverse below when it returns 1.
            if (d.SquareNorm() == 0.0 || m.InitLandmarkZ(d) != 0)
                return 2;
            // Shifting F to the origin lets the forced-point regression do without an intercept.
            // bx and by stay 0, so the line's point maps back to F itself.
            const GPointDouble origin = mode == ModePoint ? F : GPointDouble();
            std::vector<GPointDouble> local(points.size());
            GPointDouble centre;
            for (size_t i = 0; i < points.size(); ++i) {
                local[i] = m * GPointDouble(points[i].x - origin.x, points[i].y - origin.y, points[i].z - origin.z);
                centre += local[i];
            }
            const double n = static_cast<double>(points.size());
            centre = GPointDouble(centre.x / n, centre.y / n, centre.z / n);
            double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
            if (mode == ModePoint) {
                double sxz = 0.0, syz = 0.0, szz = 0.0;
                for (const GPointDouble& q : local) {
                    sxz += q.x * q.z;
                    syz += q.y * q.z;
                    szz += q.z * q.z;
                }
                // No spread along Z means the slope is undefined; the division below would blow
                // up.
                if (std::fabs(szz) < 1e-50)
                    return 2;
                ax = sxz / szz;
                ay = syz / szz;
            } else {
                double sxz = 0.0, syz = 0.0, szz = 0.0;
                for (const GPointDouble& q : local) {
                    sxz += (q.x - centre.x) * (q.z - centre.z);
                    syz += (q.y - centre.y) * (q.z - centre.z);
                    szz += (q.z - centre.z) * (q.z - centre.z);
                }
                if (std::fabs(szz) < 1e-50)
                    return 2;
                // For local (x, z) pairs (1,0), (3,1), (5,2) the centre is x = 3, z = 1, so sxz =
                // 4 and szz = 2. This gives ax = 2 and bx = 3 - 2 * 1 = 1, that is x = 1 + 2z.
                ax = sxz / szz;
                ay = syz / szz;
                bx = centre.x - ax * centre.z;
                by = centre.y - ay * centre.z;
            }
            // The line x = bx + ax z, y = by + ay z: the meeting of the plane
            // through the x regression line along Y and the plane through the
            // y regression line along X.
            GVector3 dir(ax, ay, 1.0);
            dir.SetNormed();
            Matrix3x3 back;
            if (back.InitInverse(m) != 1)
                return 2;
            GPointDouble p = back * GPointDouble(bx, by, 0.0);
            p = GPointDouble(p.x + origin.x, p.y + origin.y, p.z + origin.z);
            GVector3 w = back * dir;
            if (w.SquareNorm() == 0.0)
                return 2;
            w.SetNormed();
            line = {p, w};
            // The span does two jobs: q1 and q2 give the axis of the next round, and p1 and p2 are
            // the segment returned in the free mode.
            SpanOver(points, line, q1, q2);
            p1 = q1;
            p2 = q2;
            dist = Measure(points, line);
            ++m_Passes;
            // The first round cannot normally stop here, as previous starts at 1e100. The line of
            // the last round is the one kept, even when its RMS rose slightly.
            if (dist.rms >= previous || std::fabs(dist.rms - previous) <= accuracy)
                break;
            previous = dist.rms;
        }
        return 0;
    };

    // Uses the distances of the latest fit, so it must run after fitPass and before points changes
    // in any other way; dist.worst is an index into the current points. The distance travels with
    // the point as its color value.
    auto reject = [&]() {
        GPointDoubleCol out(points[dist.worst], ColorValue());
        out.color.SetValue(dist.d[dist.worst]);
        if (rejected)
            rejected->AddPointInMemory(out);
        points.erase(points.begin() + static_cast<long>(dist.worst));
    };
    auto write = [&]() {
        worst = dist.d.empty() ? 0.0f : dist.d[dist.worst];
        rms = static_cast<float>(dist.rms);
    };

    if (mode == ModeBoth || mode == ModeTangent) {
        // Runs c + 1 fits, the last one on the points that remain, without updating the figures.
        // With 10 points and c = 2 it fits 10, 9 and 8 points; the segment belongs to the 8, while
        // worst and rms come from the fit of 9.
        for (unsigned long k = 0; k <= c; ++k) {
            if (const long s = fitPass())
                return s;
            if (c == 0) {
                write();
            } else if (k < c) {
                write();
                reject();
            }
        }
    } else {
        // Runs c fits, or one when nothing is left out, and each rejection follows its fit. With
        // 10 points and c = 2 it fits 10, then 9 points, and 8 are kept; the line, worst and rms
        // all come from the fit of 9.
        const unsigned long passes = c > 0 ? c : 1;
        for (unsigned long k = 0; k < passes; ++k) {
            if (const long s = fitPass())
                return s;
            write();
            if (c > 0)
                reject();
        }
        // Replaces the span of the points by one over the box of the remaining points plus F, so
        // the segment always reaches the forced point even if F lies far outside the cloud.
        if (mode == ModePoint) {
            std::vector<GPointDouble> withF = points;
            withF.push_back(F);
            if (ClipLineToBox(Polyline(withF), line.point, line.point + line.dir, p1, p2) != 0)
                return 1;
        }
    }
    // The remaining points get their distance to the final line as color value. worst and rms are
    // not recomputed from these.
    const Distances end = Measure(points, line);
    for (size_t i = 0; i < points.size(); ++i) {
        GPointDoubleCol out(points[i], ColorValue());
        out.color.SetValue(end.d[i]);
        if (kept)
            kept->AddPointInMemory(out);
    }
    return 0;
}

// Takes the middle from m_Middle, so FitShape must set that first. Results may arrive in any order
// of index: storing index 2 first makes three records, the first two default ones, and m_Count 3.
void DlgBestLineTab::RecordResult(const GPointDouble& p1, const GPointDouble& p2, float worst, unsigned index)
{
    if (m_Records.size() <= index)
        m_Records.resize(index + 1);
    m_Records[index] = Record{p1, p2, m_Middle, worst};
    if (m_Anchors.size() <= index)
        m_Anchors.resize(index + 1);
    m_Anchors[index] = m_Middle;
    if (m_Count < index + 1)
        m_Count = index + 1;
}

DMultiLine* DlgBestLineTab::FitShape(GCloud* cloud, DCloud* kept, DCloud* eliminated, int index, int* error, int)
{
    try {
        // UpdateData(true) brings the check boxes and edits into the members, so the mode has to
        // be chosen after it.
        m_Exchanging = true;
        UpdateData(true);
        m_Exchanging = false;
        int mode = ModeFree;
        if (m_ForcePoint && m_ForceTangent)
            mode = ModeBoth;
        else if (m_ForcePoint)
            mode = ModePoint;
        else if (m_ForceTangent)
            mode = ModeTangent;
        GMultiLine points;
        for (unsigned long i = 0; cloud && i < cloud->GetNumber(); ++i)
            points.InsertLast(GPointDouble(cloud->GetPoint(i)), 0.0f);
        GPointDouble p1, p2;
        float worst = 0.0f, rms = 0.0f;
        const long status = FitLine(m_Host->EliminateFor(points.GetNumber()), mode, points, p1, p2,
                                    eliminated->m_Entity, kept->m_Entity, worst, rms);
        // FitLine may just have proposed a point or tangent; showing them before the status check
        // means they appear even if the fit failed.
        if (m_Showing)
            ToControls();
        if (status != 0) {
            *error = 1;
            m_Host->SetStatus(Text(IdsError));
            return nullptr;
        }
        *error = 0;
        m_Middle = GPointDouble((p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.z + p2.z) / 2);
        auto* line = new GMultiLine();
        line->InsertLast(p1, 0.0f);
        line->InsertLast(p2, 0.0f);
        auto* result = new DMultiLine(line);
        result->SetName(Wide(IdsBestLine).m_Wide);
        char text[320];
        std::snprintf(text, sizeof text, Text(IdsCalculation).c_str(), static_cast<int>(kept->m_Entity->GetNumber()),
                      static_cast<double>(worst), static_cast<double>(rms));
        m_Host->SetStatus(text);
        kept->SetName(Wide(IdsPoints).m_Wide);
        eliminated->SetName(Wide(IdsEliminated).m_Wide);
        ToControls();
        RecordResult(p1, p2, worst, static_cast<unsigned>(index));
        return result;
    } catch (...) {
        // An exception from UpdateData would leave the flag raised, and the edit handlers would
        // then ignore all typing.
        m_Exchanging = false;
        CmdFailure::ShowCurrent();
        return nullptr;
    }
}

// The N values are p2 - p1 without normalization: a segment from (0,0,0) to (2,0,0) gives (2,0,0),
// with the middle at (1,0,0). An index with no record adds nothing.
void DlgBestLineTab::AddLabelInfo(DlgGenericLabel* label, unsigned index)
{
    if (index >= m_Records.size())
        return;
    const Record& r = m_Records[index];
    const double rows[6][2] = {{LABELINFO_NX, r.p2.x - r.p1.x}, {LABELINFO_NY, r.p2.y - r.p1.y},
                               {LABELINFO_NZ, r.p2.z - r.p1.z}, {LABELINFO_X, r.middle.x},
                               {LABELINFO_Y, r.middle.y},       {LABELINFO_Z, r.middle.z}};
    for (const auto& row : rows) {
        LabelInfo info;
        info.m_Type = static_cast<LabelInfoType>(static_cast<int>(row[0]));
        info.m_Meas = row[1];
        label->AddInfo(info);
    }
}

// Acts only while the point is not forced, just as UseOneShape acts only while it is. OnForcePoint
// must therefore flip m_ForcePoint before calling either; the tangent pair follows the same rule.
void DlgBestLineTab::UseSeveralShapes()
{
    if (!m_ForcePoint)
        EnableInputs(IDC_CLICK_POINT, {IDC_POINT_X, IDC_POINT_Y, IDC_POINT_Z}, false);
}

void DlgBestLineTab::UseOneShape()
{
    if (m_ForcePoint)
        EnableInputs(IDC_CLICK_POINT, {IDC_POINT_X, IDC_POINT_Y, IDC_POINT_Z}, true);
}

void DlgBestLineTab::LockTangent()
{
    if (!m_ForceTangent)
        EnableInputs(IDC_CLICK_VECTOR, {IDC_TANGENT_X, IDC_TANGENT_Y, IDC_TANGENT_Z}, false);
}

void DlgBestLineTab::UnlockTangent()
{
    if (m_ForceTangent)
        EnableInputs(IDC_CLICK_VECTOR, {IDC_TANGENT_X, IDC_TANGENT_Y, IDC_TANGENT_Z}, true);
}

void DlgBestLineTab::EnableInputs(int clickId, std::initializer_list<int> ids, bool enable)
{
    if (!IsWindow())
        return;
    EnableItem(clickId, enable);
    for (int id : ids)
        EnableItem(id, enable);
}

void DlgBestLineTab::SetHostProbeControls(bool enable)
{
    if (!m_Host->IsWindow())
        return;
    for (int id : {int(DlgBestShape::IDC_COMPENSATE), int(DlgBestShape::IDC_PROBE_RADIUS),
                   int(DlgBestShape::IDC_NEXT_SOLUTION)})
        m_Host->EnableItem(id, enable);
}

void DlgBestLineTab::OnPageShown()
{
    m_Host->m_CurrentPage = this;
    SetHostProbeControls(false);
    // Raised only around this computation, so later recomputations use the coordinates as they
    // stand, zeros included.
    m_Showing = true;
    Compute();
    m_Showing = false;
    if (m_ForcePoint)
        UseOneShape();
    else
        UseSeveralShapes();
    if (m_ForceTangent)
        UnlockTangent();
    else
        LockTangent();
}

void DlgBestLineTab::OnPageHidden()
{
    // The other pages compensate: their controls come back.
    SetHostProbeControls(true);
    DlgBestShapeTab::OnPageHidden();
}

void DlgBestLineTab::OnForcePoint()
{
    // The member is flipped here, not read from the check box, so each click must reach this
    // handler exactly once.
    m_ForcePoint = m_ForcePoint ? 0 : 1;
    if (!m_ForcePoint) {
        DeletePointMarker();
        UseSeveralShapes();
        Compute();
        return;
    }
    UseOneShape();
    // All zeros means no point has been given yet; the fit then waits until one is typed or
    // picked.
    if (m_PointX != 0.0 || m_PointY != 0.0 || m_PointZ != 0.0)
        Compute();
}

void DlgBestLineTab::OnForceTangent()
{
    m_ForceTangent = m_ForceTangent ? 0 : 1;
    if (!m_ForceTangent) {
        DeleteVectorMarker();
        LockTangent();
        Compute();
        return;
    }
    UnlockTangent();
    if (m_TangentX != 0.0 || m_TangentY != 0.0 || m_TangentZ != 0.0)
        Compute();
}

void DlgBestLineTab::OnPointChange(int axis)
{
    if (m_Exchanging)
        return;
    const int ids[3] = {IDC_POINT_X, IDC_POINT_Y, IDC_POINT_Z};
    double* members[3] = {&m_PointX, &m_PointY, &m_PointZ};
    double v = 0.0;
    // Text that is not a number counts as 0. A value that is not finite or has not changed stops
    // here, which avoids a needless fit.
    if (!VtnUiNumberText::ParseReal(GetItemText(ids[axis]), v))
        v = 0.0;
    if (!std::isfinite(v) || v == *members[axis])
        return;
    *members[axis] = v;
    ToControls();
    // Only an existing marker follows the typed value; typing alone does not create one.
    if (m_PointMarker)
        PlacePointMarker();
    if (IsCurrent())
        Compute();
}

void DlgBestLineTab::OnTangentChange(int axis)
{
    if (m_Exchanging)
        return;
    // The drawn vector shows the two picked points and would no longer match a typed tangent, so
    // it goes before the new value is even parsed.
    DeleteVectorMarker();
    const int ids[3] = {IDC_TANGENT_X, IDC_TANGENT_Y, IDC_TANGENT_Z};
    double* members[3] = {&m_TangentX, &m_TangentY, &m_TangentZ};
    double v = 0.0;
    if (!VtnUiNumberText::ParseReal(GetItemText(ids[axis]), v))
        v = 0.0;
    if (!std::isfinite(v) || v == *members[axis])
        return;
    *members[axis] = v;
    if (IsCurrent())
        Compute();
}

void DlgBestLineTab::OnClickPoint()
{
    DeletePointMarker();
    // The host may be destroyed while the user is picking. The token tells afterwards whether
    // m_Host may still be used.
    const CmdAliveToken host = m_Host->AliveToken();
    m_Host->EnableWindow(false);
    auto* input = new DlgPoint(&m_Host->Doc());
    input->AttachDialog(this);
    GPointDouble p;
    const int status = input->GetPoint(p, nullptr, nullptr, 1, 0);
    // The Deleted status means the input dialog is already gone, and deleting it again would free
    // it twice.
    if (status != DlgPoint::Deleted)
        delete input;
    if (!host)
        return;
    m_Host->EnableWindow(true);
    if (status != DlgPoint::PointGiven)
        return;
    m_PointX = p.x;
    m_PointY = p.y;
    m_PointZ = p.z;
    ToControls();
    PlacePointMarker();
    if (IsCurrent())
        Compute();
}

void DlgBestLineTab::OnClickVector()
{
    DeleteVectorMarker();
    const CmdAliveToken host = m_Host->AliveToken();
    m_Host->EnableWindow(false);
    auto* input = new DlgPoint(&m_Host->Doc());
    input->AttachDialog(this);
    GPointDouble a, b;
    int status = input->GetPoint(a, nullptr, nullptr, 1, 0);
    // The second pick is made only if the first gave a point and the host is still there; the
    // first point is passed along with it. Cancelling either pick leaves the tangent unchanged.
    if (status == DlgPoint::PointGiven && host) {
        TableSimpleOf<GPointDouble> previous;
        previous.RecordNewElm_I(&a);
        status = input->GetPoint(b, nullptr, &previous, 1, 0);
    }
    if (status != DlgPoint::Deleted)
        delete input;
    if (!host)
        return;
    m_Host->EnableWindow(true);
    if (status != DlgPoint::PointGiven)
        return;
    // The length is kept: picks at (1,0,0) and (4,0,0) give (3,0,0). FitLine normalizes its own
    // copy. Two identical picks give a zero tangent, which it refuses in the tangent modes.
    m_TangentX = b.x - a.x;
    m_TangentY = b.y - a.y;
    m_TangentZ = b.z - a.z;
    ToControls();
    auto* line = new GMultiLine();
    line->InsertLast(a, 0.0f);
    line->InsertLast(b, 0.0f);
    m_VectorMarker = new DMultiLine(line);
    m_VectorMarker->SetColors(0x00FFFFul);
    if (m_Host->Doc().m_GroupTemp)
        m_Host->Doc().m_GroupTemp->Insert(m_VectorMarker, 0);
    m_Host->Doc().Invalidate(0);
    if (IsCurrent())
        Compute();
}

void DlgBestLineTab::PlacePointMarker()
{
    DCompTree& doc = m_Host->Doc();
    DeletePointMarker();
    m_PointMarker = new DPoint(GPointDouble(m_PointX, m_PointY, m_PointZ));
    const unsigned long red = 0x0000FF, other = DAspect::ColorReverse(red);
    // Takes red or its reverse, whichever is farther from the background color, so the marker
    // stays visible; a tie keeps red.
    m_PointMarker->SetColors(DAspect::ColorDistance(other, doc.m_BackColor1) > DAspect::ColorDistance(red, doc.m_BackColor1)
                                 ? other
                                 : red);
    m_PointMarker->m_PointSize = 10.0f;
    if (doc.m_GroupTemp)
        doc.m_GroupTemp->Insert(m_PointMarker, 0);
    doc.Invalidate(0);
}

void DlgBestLineTab::DeletePointMarker()
{
    if (!m_PointMarker)
        return;
    // The marker has no parent if there was no temporary group to insert it into. When it has one,
    // it must leave the tree before being deleted, or the tree would keep a dangling pointer.
    if (m_PointMarker->m_Parent)
        m_Host->Doc().CompRemove(m_PointMarker, 0);
    delete m_PointMarker;
    m_PointMarker = nullptr;
}

void DlgBestLineTab::DeleteVectorMarker()
{
    if (!m_VectorMarker)
        return;
    if (m_VectorMarker->m_Parent)
        m_Host->Doc().CompRemove(m_VectorMarker, 0);
    delete m_VectorMarker;
    // Clearing the pointer makes a repeated call harmless; the pick handler, the typed tangent,
    // the unticked box and the destructor can each come here.
    m_VectorMarker = nullptr;
}
