// Preparation of a feature line for the engine: resampling on the mesh with
// a radius per sample, the radius threshold between fillets and flat zones,
// and per step the direction, a first section and the zone width.
#include <cmath>
#include <vector>

#include "app/commands/sections/BorderFictiveData.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"

namespace {

// Turns a smoothed feature line into evenly spaced samples on the mesh and gives each step its
// directions, first section and zone width. ResampleFeatureLine has to run first: it fills
// m_FeatureLine, the parallel records and m_RadiusThreshold, which PrepareStep reads by step
// number. PrepareStep then works through SectionDirection and two CreateSection passes, the second
// centred on the middle point found by the first. Steps must be prepared in ascending order from
// empty step tables, because each call appends one element and CreateSection looks the step up by
// its index.
constexpr auto* Unit = &BorderFictiveData::Unit;
constexpr auto* Acc = &BorderFictiveData::Acc;

BorderFictiveItem* NewItem(double radius, long tri, double width)
{
    auto* item = new BorderFictiveItem;
    item->m_Radius = radius;
    item->m_Triangle = static_cast<int32_t>(tri);
    item->m_Width = width;
    return item;
}

}  // namespace

// Record k describes point k of m_FeatureLine. The line is cleared here but records is not, so the
// caller has to pass an empty table for the two to correspond.
long BorderFictiveData::ResampleFeatureLine(const GMultiLine& S, long n, TableSimpleOf<BorderFictiveItem>& records)
{
    try {
        GMultiLine& R = m_FeatureLine;
        R.Clear();
        const unsigned long count = S.GetNumber();
        if (count == 0 || n < 2)
            return 1;
        // n samples leave n - 1 intervals: a line of length 12 with n = 5 is sampled every 3.
        const double L = static_cast<float>(S.GetPerimeter()) / static_cast<double>(n - 1);
        std::vector<double> radii;
        radii.reserve(static_cast<size_t>(3 * n));
        auto point = [&](double a, GPointDouble& p) {
            unsigned seg = 0;
            double t = 0.0;
            return S.CurvilinearPoint(a, 0, p, seg, t) == 0;
        };
        // The line may refuse a point; the record and the radius are then skipped too, which keeps
        // point and record indices equal.
        auto append = [&](const GPointDouble& p, double radius, long tri) {
            if (!R.InsertLast(p, 0.0f))
                return false;
            records.RecordNewElm_I(NewItem(radius, tri, 0.0));
            radii.push_back(std::fabs(radius));
            return true;
        };
        bool previousTurned = false;
        for (long s = 0; s + 1 < n; ++s) {
            GPointDouble P, Q;
            if (!point(s * L, P))
                continue;
            // The last interval ends on the line's own last point, so rounding in (n - 1) * L
            // cannot push the abscissa past the end.
            if (s == n - 2)
                Q = *S.GetElm(count - 1);
            else if (!point((s + 1) * L, Q))
                continue;
            GPointDouble pP, pQ;
            const long tP = ProjectOnMesh(P, pP);
            const long tQ = ProjectOnMesh(Q, pQ);
            if (tP < 0)
                continue;
            bool turns = false;
            if (s > 0 && R.GetNumber() > 0) {
                // The dot product of the incoming and outgoing unit directions is the cosine of
                // the bend; 0.986 corresponds to about 9.6 degrees, so sharper bends count as
                // turns.
                const double turn = Unit(pP - *R.GetElm(R.GetNumber() - 1)) * Unit(pQ - pP);
                turns = turn >= -1.0 && turn <= 0.986;
            }
            // A turn at sample s refines the interval before it, and through previousTurned the
            // interval after it as well.
            const bool extra = turns || previousTurned;
            previousTurned = turns;
            if (extra && s > 0) {
                GPointDouble e1, e2, q1, q2;
                // The two extra points lie at thirds of the interval that ends at s. With L = 3
                // and s = 4 they are at 10 and 11, between the samples at 9 and 12. They are
                // appended before pP to keep the order along the line.
                if (!point((s - 1 + 1.0 / 3.0) * L, e1) || !point((s - 1 + 2.0 / 3.0) * L, e2))
                    continue;
                const long t1 = ProjectOnMesh(e1, q1), t2 = ProjectOnMesh(e2, q2);
                float r1 = 0, r2 = 0;
                if (t1 < 0 || t2 < 0 || MeshPointRadius(t1, q1, &r1) || MeshPointRadius(t2, q2, &r2))
                    continue;
                if (!append(q1, r1, tP) || !append(q2, r2, tQ < 0 ? tP : tQ))
                    continue;
            }
            float r = 0;
            if (MeshPointRadius(tP, pP, &r))
                continue;
            append(pP, r, tP);
        }
        GPointDouble last;
        const long tl = ProjectOnMesh(*S.GetElm(count - 1), last);
        float r = 0;
        double radius = 0.0;
        if (tl >= 0 && MeshPointRadius(tl, last, &r) == 0)
            radius = r;
        else if (records.m_Count > 0)
            radius = records.GetAt(records.m_Count - 1)->m_Radius;  // the neighbour's
        if (!append(last, radius, tl < 0 ? 0 : tl) && records.m_Count > 0) {
            // Refused as the repeat of the last sample: that sample stands for it.
        }
        // The threshold is built from two means, ignoring zero radii. For 0, 2, 4 and 60 the first
        // mean is 22, the mean of the values below it is 3, and a factor of 10 gives 30: the
        // sample of radius 60 is then treated as flat.
        double m1 = 0.0;
        long c1 = 0;
        for (double v : radii)
            if (v != 0.0) {
                m1 += v;
                ++c1;
            }
        // Without one usable radius the routine fails and m_RadiusThreshold keeps its former
        // value.
        if (c1 == 0)
            return 1;
        m1 /= c1;
        double m2 = 0.0;
        long c2 = 0;
        for (double v : radii)
            if (v != 0.0 && v < m1) {
                m2 += v;
                ++c2;
            }
        // Radii all equal (a perfect fillet) leave none below their mean:
        // that mean is then the small radius.
        m2 = c2 ? m2 / c2 : m1;
        m_RadiusThreshold = static_cast<float>(m2 * m_ThresholdFactor);
        return 0;
    } catch (...) {
        Report(IdsThreshold);
        return 1;
    }
}

// The tangent is averaged over up to three neighbouring segments and becomes the normal of the
// section plane; across is perpendicular to both the tangent and the triangle's normal. A null
// result, as when the tangent is parallel to the triangle's normal, is a failure.
long BorderFictiveData::SectionDirection(long i, long tri, const GMultiLine& R, GVector3& across, GVector3& normal)
{
    try {
        const GTriangle1* t = m_Mesh ? m_Mesh->m_Triangles.GetAt(static_cast<unsigned long>(tri)) : nullptr;
        const long c = static_cast<long>(R.GetNumber());
        if (!t || i < 0 || i >= c || c < 2)
            return 1;
        const GVector3 n = Unit(GVector3(*t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2], 0));
        auto seg = [&](long k) { return *R.GetElm(k + 1) - *R.GetElm(k); };
        GVector3 tg;
        // The cases keep the segment index within 0 to c - 2. With five points, i = 2 averages
        // segments 1, 2 and 3, i = 3 averages 2 and 3, and i = 4 takes segment 3 alone. Segments
        // are summed before normalising, so longer ones weigh more.
        if (i == 0)
            tg = c == 2 ? seg(0) : (seg(0) + seg(1)) / 2.0;
        else if (i < c - 2)
            tg = (seg(i - 1) + seg(i) + seg(i + 1)) / 3.0;
        else if (i == c - 2)
            tg = (seg(i - 1) + seg(i)) / 2.0;
        else
            tg = seg(i - 1);
        normal = Unit(tg);
        across = Unit(n ^ tg);
        if (normal.SquareNorm() == 0.0 || across.SquareNorm() == 0.0)
            return 1;
        return 0;
    } catch (...) {
        Report(IdsDirection);
        return 1;
    }
}

long BorderFictiveData::PrepareStep(long i, TableSimpleOf<BorderFictiveItem>& records, double previousWidth,
                                    double* newWidth)
{
    // Whatever happens, the step gets its element in every table, so that
    // step i stays element i of each.
    bool directions = false;
    auto unusable = [&]() {
        if (!directions) {
            m_Across.RecordNewElm_I(new GVector3());
            m_Normals.RecordNewElm_I(new GVector3());
        }
        m_Items.RecordNewElm_I(NewItem(0.0, 0, -1.0));
        m_Centres.RecordNewElm_I(new GVertex());
        m_Sections.RecordNewElm_I(new GMultiLine());
        return 1L;
    };
    try {
        const BorderFictiveItem* rec = records.GetAt(static_cast<unsigned long>(i));
        // A flat zone, or a sample whose radius could not be computed.
        if (!rec || rec->m_Radius == 0.0 || std::fabs(rec->m_Radius) > m_RadiusThreshold)
            return unusable();
        GVector3 across, normal;
        if (SectionDirection(i, rec->m_Triangle, m_FeatureLine, across, normal))
            return unusable();
        // CreateSection reads the normal of step i from m_Normals, so the directions must be
        // recorded before the first call. The flag stops unusable() from adding them twice.
        m_Across.RecordNewElm_I(new GVector3(across));
        m_Normals.RecordNewElm_I(new GVector3(normal));
        directions = true;
        double width = previousWidth;
        GPointDouble centre;
        GMultiLine first;
        if (CreateSection(i, 1, rec->m_Radius, *m_FeatureLine.GetElm(static_cast<unsigned long>(i)), &width, &centre,
                          first)) {
            return unusable();
        }
        double radius = rec->m_Radius;
        long tri = rec->m_Triangle;
        GPointDouble q;
        GTriangle1* t = nullptr;
        // The radius is read again at the new centre. If there is no value there, the radius and
        // triangle of the original sample stay in use.
        if (m_Mesh->GetProjPoint(centre, nullptr, q, t, nullptr, 0, nullptr) == 0 && InMesh(t)) {
            float r = 0;
            if (MeshPointRadius(static_cast<long>(t->m_Index), q, &r) == 0) {
                radius = r;
                tri = static_cast<long>(t->m_Index);
            }
        }
        // The width after the first pass is kept for the running average below: with weight 2, w1
        // = 6 and a second width of 9, *newWidth becomes (9 + 12) / 3 = 7. The step itself stores
        // 9.
        const double w1 = width;
        auto* section = new GMultiLine();
        if (CreateSection(i, 2, radius, centre, &width, nullptr, *section)) {

            // The table has not taken the section yet, so it is freed here; unusable() records an
            // empty one in its place.
            delete section;
            return unusable();
        }
        *newWidth = (width + m_AveragingWeight * w1) / (m_AveragingWeight + 1);
        m_Items.RecordNewElm_I(NewItem(radius, tri, width));
        m_Centres.RecordNewElm_I(new GVertex(centre));
        m_Sections.RecordNewElm_I(section);
        return 0;
    } catch (...) {
        // An exception leaves the step unusable but keeps the tables in step:
        // directions recorded for this step are dropped and made again.
        auto trim = [this](TableSimpleOf<GVector3>& table) {
            while (table.m_Count > m_Items.m_Count) {
                delete table.GetAt(table.m_Count - 1);
                table.RemoveElm(table.m_Count - 1, 1);
            }
        };
        trim(m_Across);
        trim(m_Normals);
        directions = false;
        return unusable();
    }
}
