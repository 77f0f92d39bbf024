// The label overlay: the labels register in their views during the regular
// drawing, then one pass over each view places every box along the borders
// of the viewport, matches boxes to anchors so that leaders stay short, and
// draws boxes and leaders over the scene.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <type_traits>

#include "core/runtime/GCompSel.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Util1.h"
#include "core/polyline/GMultiLine.h"
#include "scene/annotation/DLabel.h"
#include "scene/annotation/DLabelBatch.h"
#include "scene/annotation/GlPixelProjection.h"
#include "scene/components/DPointBatch.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

namespace {

DLabel* LabelAt(const TableSimple& table, unsigned long i)
{
    // There is no range check: i must be below m_Count. The cast relies on the table holding
    // DLabel pointers, as Display records them.
    return static_cast<DLabel*>(table.m_Slots[table.m_Start + i]);
}

double Scale(const OpenGLScene* view)
{
    return view ? view->m_DpiScale : 1.0;
}

// Distance in the plane from p to the segment ab.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double l2 = dx * dx + dy * dy;
    // The foot of the perpendicular as a fraction of ab; a segment of no length uses its point a.
    // Clamping keeps the foot on the segment: for p = (5, 3) and the segment (0, 0) - (4, 0), t is
    // 1.25 and becomes 1, so the distance is that to the end, about 3.16.
    double t = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double qx = ax + t * dx - px, qy = ay + t * dy - py;
    return std::sqrt(qx * qx + qy * qy);
}

bool SegmentsCross(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    // Tells on which side of the line o-p the point q lies, by the sign of the cross product. The
    // segments cross when the ends of each lie on different sides of the other. An end lying on
    // the other segment has side 0 and counts as a crossing.
    auto side = [](double ox, double oy, double px, double py, double qx, double qy) {
        const double c = (px - ox) * (qy - oy) - (py - oy) * (qx - ox);
        return c > 0 ? 1 : (c < 0 ? -1 : 0);
    };
    const int s1 = side(ax, ay, bx, by, cx, cy), s2 = side(ax, ay, bx, by, dx, dy);
    const int s3 = side(cx, cy, dx, dy, ax, ay), s4 = side(cx, cy, dx, dy, bx, by);
    return s1 * s2 <= 0 && s3 * s4 <= 0;
}

}  // namespace

// The batch of the overlay pass now running, null outside a pass. Display uses it to decide
// between adding to the pass and drawing by itself.
DLabelBatch* DLabel::s_PassBatch = nullptr;

namespace {
// The anchors of the view being painted: the regular drawing gathers them
// and the overlay pass draws them at once, before its boxes.
struct PendingAnchors {
    // Set by DrawInit and taken back by Draw; in between, Display puts the anchors of this view
    // into the points. It is compared but never followed here.
    const OpenGLScene* view = nullptr;
    DPointBatch points;
};
PendingAnchors& Pending()
{
    // One for the whole program, so the anchors of one view at a time can be gathered.
    static PendingAnchors pending;
    return pending;
}

// The last arrangement of a view's group of boxes, with what it was made
// from.
struct Arrangement {
    std::vector<GPointSimple> anchors, ends;
    // order[j] is the position, within the group, of the place given to the group's j-th label.
    std::vector<size_t> order;
};
// Bit for bit: the arrangement is then the same.
bool SameBits(const std::vector<GPointSimple>& a, const std::vector<GPointSimple>& b)
{
    // Comparing raw bytes needs a type that can be copied as bytes. Two values that are equal but
    // differ in their bits, such as 0 and -0, merely cause the arrangement to be made again.
    static_assert(std::is_trivially_copyable_v<GPointSimple>);
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(GPointSimple)) == 0);
}

std::map<std::pair<int, double>, Arrangement>& Arrangements()
{
    // Keyed by view slot and box height, the height being what defines a group in Draw.
    static std::map<std::pair<int, double>, Arrangement> arrangements;
    return arrangements;
}
}  // namespace

int DLabel::GetBoxSize(int type, const OpenGLScene* view, double* width, double* height) const
{
    // Returns 1 and leaves the outputs alone for an unknown layout. Either output pointer may be
    // null when the caller does not need it.
    if (type < 0 || type >= LayoutCount)
        return 1;
    const int slot = ViewIndex(view);
    // A label without rows that is in layout 1 or 2 in this view is measured as layout 3, matching
    // the change Display makes before it draws the box.
    if ((type == 1 || type == 2) && m_Infos.m_Count == 0 && slot >= 0 && m_LayoutTypes[slot] == type)
        type = 3;
    const double d = Scale(view) * PrefGlobal.m_HeightFont;
    const double cw = view ? view->m_CharWidth : 8.0;
    const double n = ShownCount();
    const bool headline = m_Headline != NoHeadline;
    static const double widths[LayoutCount] = {50, 50, 37, 32, 12};
    static const double plain[LayoutCount] = {2.6, 1.5, 1.5, 1.5, 1.7};
    static const double withHeadline[LayoutCount] = {3.7, 2.6, 2.6, 0, 0};
    double h;
    // With a font height of 10 and three shown rows, layout 1 is 10 * (3.3 + 1.5) = 48 high, or 10
    // * (3.3 + 2.6) = 59 with a headline. Layouts 3 and 4 with a headline are 26 high whatever the
    // number of rows, so their zeros in withHeadline are not read.
    if (!headline)
        h = d * (1.1 * n + plain[type]);
    else if (type <= 2)
        h = d * (1.1 * n + withHeadline[type]);
    else
        h = 2.6 * d;
    if (width)
        *width = widths[type] * cw;
    if (height)
        *height = h;
    return 0;
}

int DLabel::PlaceBoxes(OpenGLScene* view, int type, int n, double H, double W, double e, double f, double s,
                       std::vector<GPointDouble>& boxes, std::vector<GPointDouble>& leaders)
{
    boxes.clear();
    leaders.clear();
    if (!view || n <= 0 || view->m_LabelTable.m_Count == 0)
        return 0;
    // LabelAt does not check its index, so n is cut to the table's size. Heights are in table
    // order, and so are the resulting boxes and leader ends.
    n = std::min<int>(n, static_cast<int>(view->m_LabelTable.m_Count));
    std::vector<double> heights(static_cast<size_t>(n));
    double w = 0;
    for (int i = 0; i < n; ++i)
        LabelAt(view->m_LabelTable, static_cast<unsigned long>(i))->GetBoxSize(type, view, &w, &heights[i]);
    return PlaceBoxes(heights, w, H, W, e, f, s, boxes, leaders);
}

int DLabel::PlaceBoxes(const std::vector<double>& heights, double w, double H, double W, double e, double f,
                       double s, std::vector<GPointDouble>& boxes, std::vector<GPointDouble>& leaders)
{
    // Works in two passes: the first finds how many boxes each side can hold, the second shares
    // the boxes out and sets their lower-left corners and leader ends. Side 0 is the right, 1 the
    // left, 2 the top and 3 the bottom, with y upward. The result is the total capacity and not
    // the number placed; callers compare it with n.
    boxes.clear();
    leaders.clear();
    const int n = static_cast<int>(heights.size());
    if (n == 0)
        return 0;
    const double m = 4 * s;
    double sumH = 0;
    for (double h : heights)
        sumH += h;
    // The margin plus the average box height, used as the room a row at the top or bottom takes
    // from a column.
    const double a = m + sumH / n;
    auto allAtMargin = [&]() {
        // Fallback for boxes without a place: all in the lower-left corner, with leader ends just
        // outside the viewport.
        boxes.assign(static_cast<size_t>(n), GPointDouble(m, m, 0));
        leaders.assign(static_cast<size_t>(n), GPointDouble(W + m, H + m, 0));
    };
    if (W <= 2 * m + w) {
        allAtMargin();
        return 0;
    }
    int order[4] = {0, 1, 2, 3};
    // When a strip of width e is kept free at the left, the order is right, top, bottom, left, so
    // the left column is filled last.
    if (e != 0) {
        order[1] = 2, order[2] = 3, order[3] = 1;
    }
    // Lengths kept free at the ends of the sides so that a column and a row do not meet in a
    // corner. Zero means the corner is still open: the side handled first takes it, and its
    // neighbour then has to leave room. The lower right corner is reserved from the start through
    // Rb and Br.
    double Rb = std::max(2 * f, a), Rt = 0, Lb = 0, Lt = 0, Tl = 0, Tr = 0, Bl = 0;
    const double Br = std::max(2 * f, m + w);
    int capacity[4] = {0, 0, 0, 0};
    int index = 0;
    // Counts the boxes from index on that fit one above the other. With H = 300, f = 20, m = 4 and
    // heights of 60, the limit is 260: four boxes take 256 and the fifth would pass it. A sum
    // equal to the limit no longer fits.
    auto columnCount = [&](bool withMargin) {
        const double limit = H - 2 * f;
        if (limit <= 0)
            return 0;
        double sum = 0;
        int count = 0;
        for (int j = index; j < n; ++j) {
            sum += (withMargin ? m : 0) + heights[static_cast<size_t>(j)];
            if (sum >= limit)
                break;
            ++count;
        }
        return count;
    };
    for (int side : order) {
        int cap = 0;
        switch (side) {
        case 0:
            cap = columnCount(true);
            if (Rt == 0)
                Tr = m + w;
            break;
        case 1:
            cap = columnCount(false);
            if (Lb == 0)
                Bl = m + w;
            if (Lt == 0)
                Tl = m + w;
            break;
        case 2:
            // With W = 1000, w = 200, m = 4, e = 0 and both corners taken (204 each), this is 588
            // / 204 = 2.88, so two boxes. A negative result is raised to 0 below.
            cap = static_cast<int>(std::trunc((W - Tl - Tr - m - e) / (m + w)));
            if (Tl == 0)
                Lt = a;
            if (Tr == 0)
                Rt = a;
            break;
        default:
            cap = static_cast<int>(std::trunc((W - Bl - Br - e) / (m + w)));
            if (Bl == 0)
                Lb = a;
            break;
        }
        cap = std::max(cap, 0);
        capacity[side] = cap;
        // The next column measures the heights that follow the boxes already counted.
        index += cap;
    }
    const int total = capacity[0] + capacity[1] + capacity[2] + capacity[3];
    if (total == 0) {
        // No side has room for one box: every box where a too narrow view
        // puts them.
        allAtMargin();
        return 0;
    }
    // When there are too few places, the sides with the largest capacity come first and those with
    // none come last.
    if (total < n) {
        for (int p = 0; p < 4; ++p)
            for (int q = p + 1; q < 4; ++q)
                if (capacity[order[q]] < capacity[order[p]])
                    std::swap(order[p], order[q]);
    }
    // Each entry starts with the fallback, so both arrays have n valid entries whatever the loop
    // below assigns.
    boxes.assign(static_cast<size_t>(n), GPointDouble(m, m, 0));
    leaders.assign(static_cast<size_t>(n), GPointDouble(W + m, H + m, 0));
    int r = n;
    int next = 0;
    for (int p = 0; p < 4 && r > 0; ++p) {
        const int side = order[p];
        // Adds up just as many of the remaining sides as are needed to hold the r boxes left; this
        // side then takes its share of that sum.
        double S = 0;
        for (int q = p; q < 4; ++q) {
            S += capacity[order[q]];
            if (S >= r)
                break;
        }
        // No capacity is left from this side on, and S is a divisor below.
        if (S <= 0)
            continue;
        // With r = 6 and capacities 4, 4, 2, 2, S is 8 and the first side takes 4 / (8 / 6) = 3
        // boxes; the second takes the other 3. The 0.001 keeps a whole share from being cut to one
        // less by rounding. If S is below r, the side takes more than its capacity so that the
        // boxes still get a place.
        int k = static_cast<int>(std::trunc((capacity[side] + 0.001) / (S / r)));
        k = std::min(k, r);
        if (k <= 0)
            continue;
        double sumK = 0;
        for (int j = 0; j < k; ++j)
            sumK += heights[static_cast<size_t>(next + j)];
        switch (side) {
        case 0: {
            const double x = W - m - w;
            // The free height is split into k gaps, one above each box. With H = 300, sumK = 180,
            // Rb = 60, Rt = 0 and three boxes of 60, the gap is 20 and the boxes start at 60, 140
            // and 220.
            const double g = (H - sumK - Rb - Rt) / k;
            double y = Rb;
            for (int j = 0; j < k; ++j) {
                const double h = heights[static_cast<size_t>(next + j)];
                boxes[next + j] = GPointDouble(x, y, 0);
                leaders[next + j] = GPointDouble(x, y + h / 2, 0);
                // The top box sits in the corner and more boxes follow on other sides: its leader
                // starts at the lower left corner of the box instead of the middle of its edge.
                if (j == k - 1 && Rt == 0 && k < r)
                    leaders[next + j] = GPointDouble(x, y, 0);
                y += h + g;
            }
            break;
        }
        case 1: {
            const double x = e + m;
            const double g = (H - sumK - Lb - Lt) / k;
            // Unlike the right column, this one begins with a gap, so its last box may reach the
            // upper limit.
            double y = Lb + g;
            for (int j = 0; j < k; ++j) {
                const double h = heights[static_cast<size_t>(next + j)];
                boxes[next + j] = GPointDouble(x, y, 0);
                leaders[next + j] = GPointDouble(x + w, y + h / 2, 0);
                // In an open corner the leader starts at the box corner that faces the scene: the
                // upper right one for the lowest box, the lower right one for the topmost.
                if (j == 0 && Lb == 0)
                    leaders[next + j] = GPointDouble(x + w, y + h, 0);
                else if (j > 0 && j == k - 1 && Lt == 0 && k < r)
                    leaders[next + j] = GPointDouble(x + w, y, 0);
                y += h + g;
            }
            break;
        }
        case 2: {
            // There are k + 1 gaps, one before, between and after the boxes. With W = 1000, 204
            // taken at both ends, e = 0 and two boxes of 200, the gap is 64 and the boxes start at
            // 268 and 532.
            const double g = (W - Tl - Tr - k * w - e) / (k + 1);
            double x = Tl + e + g;
            for (int j = 0; j < k; ++j) {
                const double h = heights[static_cast<size_t>(next + j)];
                // Boxes hang from the top edge, so lower ones in the row do not leave a space
                // above them.
                const double y = H - h;
                boxes[next + j] = GPointDouble(x, y, 0);
                leaders[next + j] = GPointDouble(x + w / 2, y, 0);
                // True when nothing is kept free at the left, that is when the first box is in the
                // corner; its leader then starts at the lower right.
                if (j == 0 && std::trunc(x) == std::trunc(e + g))
                    leaders[next + j] = GPointDouble(x + w, y, 0);
                else if (j > 0 && j == k - 1 && Tr == 0 && k < r)
                    leaders[next + j] = GPointDouble(x, y, 0);
                x += w + g;
            }
            break;
        }
        default: {
            const double g = (W - Bl - Br - k * w - e) / (k + 1);
            double x = Bl + e + g;
            for (int j = 0; j < k; ++j) {
                const double h = heights[static_cast<size_t>(next + j)];
                // All boxes of this row stand on the margin, and their leaders start from the top
                // edge.
                boxes[next + j] = GPointDouble(x, m, 0);
                leaders[next + j] = GPointDouble(x + w / 2, m + h, 0);
                // The lower right corner belongs to the axis symbol: the
                // last box keeps the middle.
                if (j == 0 && j != k - 1 && std::trunc(x) == std::trunc(g) + e)
                    leaders[next + j] = GPointDouble(x + w, m + h, 0);
                x += w + g;
            }
            break;
        }
        }
        next += k;
        r -= k;
    }
    return total;
}

void DLabel::DrawInit(CommandKey* key)
{
    DCompTree* doc = key ? static_cast<DCompTree*>(key->m_Data) : nullptr;
    OpenGLScene* view = doc ? doc->m_PaintingScene : nullptr;
    if (!view)
        return;
    // Must run before the labels are displayed, with Draw after them. State 0 makes Display
    // register labels instead of drawing boxes; Draw reads the second value as the width of the
    // strip kept free at the left. Anchors left from an earlier painting are dropped.
    view->m_LabelState[0] = 0;
    view->m_LabelState[1] = 0;
    Pending().points.Clear();
    Pending().view = view;
}

void DLabel::Draw(CommandKey* key)
{
    DCompTree* doc = key ? static_cast<DCompTree*>(key->m_Data) : nullptr;
    OpenGLScene* view = doc ? doc->m_PaintingScene : nullptr;
    if (!view)
        return;
    // Gathering ends before the points are drawn, so a label displayed later no longer adds to
    // them. This comes before the check for labels, so gathered anchors are drawn even when the
    // pass then stops.
    if (Pending().view == view) {
        Pending().view = nullptr;
        Pending().points.Draw();
    }
    bool any = false;
    // The labels of any view of the document keep the pass going, not just those of the view being
    // painted.
    for (unsigned long i = 0; i < doc->m_Scenes.m_Count && !any; ++i) {
        const OpenGLScene* v = doc->m_Scenes.GetAt(i);
        any = v && v->m_LabelTable.m_Count > 0;
    }
    if (!any)
        return;
    const short still = static_cast<short>(key->m_Key);
    const int slot = std::max(ViewIndex(view), 0);

    GLint viewport[4];
    GLdouble projection[16], modelView[16];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    const double W = viewport[2], H = viewport[3];
    TableSimple& table = view->m_LabelTable;
    for (unsigned long i = 0; i < table.m_Count;) {
        DLabel* label = LabelAt(table, i);
        GPointDouble anchor(0, 0, 0);
        if (label->m_AnchorComp.m_Entity)
            anchor = *label->m_AnchorComp.m_Entity;
        GLdouble wx = 0, wy = 0, wz = 0;
        // The anchor is taken relative to the view's target, as the matrices expect. Subtracting
        // the viewport's corner afterwards gives pixels from 0 to W and 0 to H, the range
        // PlaceBoxes works in.
        gluProject(anchor.x - view->m_Target.x, anchor.y - view->m_Target.y, anchor.z - view->m_Target.z, modelView,
                   projection, viewport, &wx, &wy, &wz);
        wx -= viewport[0];
        wy -= viewport[1];
        label->m_AnchorScreen[0] = static_cast<float>(wx);
        label->m_AnchorScreen[1] = static_cast<float>(wy);
        label->m_AnchorScreen[2] = static_cast<float>(wz);
        // A label whose anchor is outside the viewport gets no box. The index stays put, because
        // the next label moves into the freed position.
        if (wx < 0 || wx > W || wy < 0 || wy > H) {
            table.RemoveElm(i, 1);
            continue;
        }
        ++i;
    }
    LaidOut(slot) = table;
    const int n = static_cast<int>(table.m_Count);
    const double s = Scale(view);
    const double e = view->m_LabelState[1];
    const double f = view->m_AxisSymbolSize;
    // The preference is used as a layout number from here on, so it is forced into the valid
    // range.
    int type = std::clamp<int>(PrefGlobal.m_LabelType, 0, LayoutCount - 1);
    std::vector<GPointDouble> boxes, leaders;
    int capacity = PlaceBoxes(view, type, n, H, W, e, f, s, boxes, leaders);
    // Steps through the following layouts until the boxes fit, for example from 1 to 2, 3 and 4.
    // If even layout 4 does not fit, its placement is used as it is.
    while (capacity < n && PrefGlobal.m_LabelAdjustSize == 1 && type < 4) {
        ++type;
        capacity = PlaceBoxes(view, type, n, H, W, e, f, s, boxes, leaders);
    }

    // Boxes of one height are interchangeable: within each group the
    // leader ends are matched to the anchors so that leaders stay short.
    struct Group {
        std::vector<int> labels;
    };
    // Heights are compared exactly. This works because GetBoxSize computes them by one formula, so
    // labels with the same layout, number of shown rows and presence of a headline get the same
    // value.
    std::map<double, Group> groups;
    for (int i = 0; i < n; ++i) {
        double h = 0;
        LabelAt(table, static_cast<unsigned long>(i))->GetBoxSize(type, view, nullptr, &h);
        groups[h].labels.push_back(i);
    }
    for (auto& entry : groups) {
        const std::vector<int>& ids = entry.second.labels;
        // Sized in advance because the two tables hold pointers to the elements; growing the
        // vectors would leave those dangling.
        std::vector<GPointSimple> anchors(ids.size()), ends(ids.size());
        TableSimpleOf<GPointSimple> ref, pts;
        for (size_t j = 0; j < ids.size(); ++j) {
            const DLabel* label = LabelAt(table, static_cast<unsigned long>(ids[j]));
            anchors[j] = GPointSimple(label->m_AnchorScreen[0], label->m_AnchorScreen[1], 0.0f);
            ends[j] = GPointSimple(leaders[static_cast<size_t>(ids[j])]);
            ref.RecordNewElm_I(&anchors[j]);
            pts.RecordNewElm_I(&ends[j]);
        }
        // A still view redraws the same anchors and ends: the arrangement
        // (quadratic in the group's size) is then the last one.
        Arrangement& memo = Arrangements()[{slot, entry.first}];
        // Either input differing calls for a new arrangement; an entry just created has empty
        // vectors and so differs too.
        if (!SameBits(memo.anchors, anchors) || !SameBits(memo.ends, ends)) {
            TableSimple order;
            // A single label has nothing to exchange; the order stays empty and the label keeps
            // its own place.
            if (ids.size() > 1)
                Util1::ShortestArrangement(ref, pts, order, 0);
            memo.anchors = anchors;
            memo.ends = ends;
            memo.order.assign(ids.size(), 0);
            for (size_t j = 0; j < ids.size(); ++j) {
                size_t from = j;
                // The table's slots carry plain indexes stored as pointers. They are used only
                // when there is one for each label, and an index outside the group falls back to
                // the label's own place.
                if (order.m_Count == ids.size())
                    from = reinterpret_cast<size_t>(order.m_Slots[order.m_Start + j]);
                memo.order[j] = from < ids.size() ? from : j;
            }
        }
        for (size_t j = 0; j < ids.size(); ++j) {
            const size_t from = memo.order[j];
            DLabel* label = LabelAt(table, static_cast<unsigned long>(ids[j]));
            // Box and leader end come from the same place, so the leader still meets its box after
            // the exchange. The layout is stored with them because drawing and picking must
            // measure the box in the layout it was placed with.
            const GPointDouble& end = leaders[static_cast<size_t>(ids[from])];
            const GPointDouble& box = boxes[static_cast<size_t>(ids[from])];
            label->m_LeaderEnd[slot][0] = static_cast<float>(end.x);
            label->m_LeaderEnd[slot][1] = static_cast<float>(end.y);
            label->m_LeaderEnd[slot][2] = 0.0f;
            label->m_BoxPos[slot][0] = static_cast<float>(box.x);
            label->m_BoxPos[slot][1] = static_cast<float>(box.y);
            label->m_BoxPos[slot][2] = 0.0f;
            label->m_LayoutTypes[slot] = type;
        }
    }

    // From here on Display adds leaders and boxes instead of registering labels, so this must be
    // set before the loop that calls it.
    view->m_LabelState[0] = 1;
    // A label's drawing may take it out of the table: walk a copy. The
    // labels add their leaders, boxes and texts to one batch, drawn at the
    // end with a few calls.
    const TableSimple drawn(table);
    {
        // Has to live until the batch is drawn, since the points gathered are in window pixels.
        const GlPixelProjection pixels(W, H);
        // One batch kept from pass to pass: its arrays keep their room, so a
        // redraw allocates (and the system maps fresh pages for) nothing.
        static DLabelBatch kept;
        DLabelBatch local;
        DLabelBatch* const outer = s_PassBatch;
        // A pass started while another is running gets a batch of its own, because clearing the
        // kept one would lose what the outer pass has gathered.
        DLabelBatch& batch = outer ? local : kept;
        batch.Clear();
        s_PassBatch = &batch;
        try {
            for (unsigned long i = 0; i < drawn.m_Count; ++i)
                LabelAt(drawn, i)->Display(still, view);
        } catch (...) {
            // Without this, s_PassBatch would point to a batch whose pass has ended, and the kept
            // batch would still hold half a pass.
            s_PassBatch = outer;
            batch.Clear();
            throw;
        }
        s_PassBatch = outer;
        // Drawing with a colour array leaves the current colour undefined, so it is saved and set
        // again.
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        batch.Draw(view);
        glColor4fv(colour);
    }
    // Attached components are drawn after the block that holds the pixel projection has ended, and
    // so above the labels in drawing order.
    for (unsigned long i = 0; i < drawn.m_Count; ++i)
        if (DComp* attached = LabelAt(drawn, i)->m_Attached)
            attached->Display(still, view);
}

int DLabel::Display(short still, OpenGLScene* view)
{
    // There are three ways through: a label in selection state 3 draws anchor, leader and box at
    // once; before the overlay pass a label draws its anchor and registers in the view; during the
    // pass it adds its leader and box to the batch.
    const int slot = ViewIndex(view);
    // Set at the first display in a view. The pointers lead into the view itself, so they are good
    // only while it lives.
    if (view && slot >= 0 && !m_ViewTables[slot]) {
        m_ViewTables[slot] = &view->m_LabelTable;
        m_ViewFlags[slot] = &view->m_LabelState[0];
    }
    const bool visible = IsVisible(view);
    // A hidden label withdraws from the view's table, even in the middle of a pass, unless its
    // selection state is above 2.
    if (!visible && m_SelectionState <= 2) {
        if (view)
            view->m_LabelTable.RemoveElm(static_cast<void*>(this), 1);
        return 0;
    }
    // A red value of -1 marks a colour that has not been set; the default is then taken.
    if (m_Red == -1.0f && view)
        SetColors(GetDefCol(view));
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    const unsigned long colour = view ? GetDefCol(view) : 0;
    // The anchor is a component of its own, so size, selection, document and visibility are passed
    // on at each display to keep it in step with the label.
    m_AnchorComp.m_PointSize = m_PointSize;
    m_AnchorComp.m_SelectionState = m_SelectionState;
    if (view)
        m_AnchorComp.SetColors(colour);
    else
        m_AnchorComp.SetColors(m_Red, m_Green, m_Blue);
    m_AnchorComp.m_Document = m_Document;
    m_AnchorComp.m_VisibilityMask = m_VisibilityMask;
    const int v = std::max(slot, 0);

    if (m_SelectionState == 3) {
        m_AnchorComp.Display(still, view);
        if (view && m_AnchorComp.m_Entity) {
            // This way does not go through the projection in Draw, so the anchor's screen position
            // is refreshed here before the leader uses it.
            const GPointDouble w = view->WorldToWindow(*m_AnchorComp.m_Entity, 1, 1, 0);
            m_AnchorScreen[0] = static_cast<float>(w.x);
            m_AnchorScreen[1] = static_cast<float>(w.y);
            m_AnchorScreen[2] = static_cast<float>(w.z);
        }
        GLint viewport[4] = {0, 0, 1, 1};
        glGetIntegerv(GL_VIEWPORT, viewport);
        const GlPixelProjection pixels(viewport[2], viewport[3]);
        DLabelBatch batch;
        batch.SetColour(PrefGlobal.m_ColorSelectedEntity);
        // Uses the position and layout of the last pass, and leaves out the background.
        AddLeaderAndBox(view, v, m_LayoutTypes[v], false, batch);
        batch.Draw(view);
        DAspect::SetColorsGl(PrefGlobal.m_ColorSelectedEntity);
        return 0;
    }
    if (!view || view->m_LabelState[0] == 0) {
        // The anchor is handed the pending points only while they are being gathered for this very
        // view.
        m_AnchorComp.Display(still, view, view && Pending().view == view ? &Pending().points : nullptr);
        if (view)
            view->m_LabelTable.RecordNewElm(static_cast<void*>(this));
        return 0;
    }
    int type = m_LayoutTypes[v];
    // Without rows the wider tables would be empty; GetBoxSize makes the same change, so frame and
    // content agree.
    if ((type == 1 || type == 2) && m_Infos.m_Count == 0)
        type = 3;
    DLabelBatch own;
    // Inside a pass the batch is shared, and Draw sends it off. Otherwise the label's own batch is
    // drawn right here, followed by setting the current colour.
    DLabelBatch& batch = s_PassBatch ? *s_PassBatch : own;
    batch.SetColour(m_SelectionState < 2 ? colour : PrefGlobal.m_ColorSelectedEntity);
    AddLeaderAndBox(view, v, type, true, batch);
    if (&batch == &own) {
        own.Draw(view);
        DAspect::SetColorsGl(m_SelectionState < 2 ? colour : PrefGlobal.m_ColorSelectedEntity);
    }
    return 0;
}

void DLabel::AddLeaderAndBox(OpenGLScene* view, int slot, int type, bool background, DLabelBatch& batch)
{
    batch.SetLineWidth(static_cast<float>(m_LineWidth * Scale(view)));
    batch.SetOrigin(0, 0, 0);
    // The leader's ends are window positions, so it is added with the origin at zero; the box that
    // follows is drawn relative to its own corner.
    batch.Line(m_LeaderEnd[slot][0], m_LeaderEnd[slot][1], 0.9999, m_AnchorScreen[0], m_AnchorScreen[1], 0.9999);
    batch.SetOrigin(m_BoxPos[slot][0], m_BoxPos[slot][1], 0.9999f);
    DrawBox(type, view, batch);
    if (background && (PrefGlobal.m_LabelBackType == 1 || PrefGlobal.m_LabelBackType == 2)) {
        double w = 0, h = 0;
        GetBoxSize(type, view, &w, &h);
        const unsigned long back = GetDefColBack(view);
        // Type 1 takes the document's background colour when there is a document, otherwise the
        // label's own. The opacity comes from the top byte of the label's colour in both cases:
        // 0x80 gives 128 / 255 = 0.502.
        const unsigned long fill = PrefGlobal.m_LabelBackType == 1 && m_Document ? m_Document->m_BackColor1 : back;
        const float rgba[4] = {float(fill & 0xFF) / 255.0f, float((fill >> 8) & 0xFF) / 255.0f,
                               float((fill >> 16) & 0xFF) / 255.0f, float((back >> 24) & 0xFF) / 255.0f};
        // Added to the origin's depth this gives 0.9989, so the background, which the batch draws
        // last, does not share the depth 0.9999 of the lines and texts.
        batch.Fill(0, 0, w, h, -0.001, rgba);
    }
    batch.SetOrigin(0, 0, 0);
}

int DLabel::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    // A label can be picked only if it passes the criteria, the mask has bit 0x40 and there is an
    // anchor point. The anchor itself is tried first, then the leader and the box in window
    // coordinates.
    if (!GetCrit(visKind, selKind, includeTemp) || !(pick.m_KindMask & 0x40) || !m_AnchorComp.m_Entity)
        return 0;
    if (m_AnchorComp.m_Entity->IsSelected(pick))
        return 1;
    OpenGLScene* view = m_Document ? m_Document->m_CurScene : nullptr;
    const int slot = ViewIndex(view);
    // Box and leader are stored per view, so without a current view and its slot only the anchor
    // can be hit.
    if (!view || slot < 0)
        return 0;
    const GPointDouble click = view->WorldToWindow(pick.m_Point, 1, 1, 0);
    const GPointDouble anchor = view->WorldToWindow(*m_AnchorComp.m_Entity, 1, 1, 0);
    double w = 0, h = 0;
    GetBoxSize(m_LayoutTypes[slot], view, &w, &h);
    const double bx = m_BoxPos[slot][0], by = m_BoxPos[slot][1];
    // The leader counts as hit up to 3 pixels away, including around its ends.
    const bool onLeader =
        SegmentDistance(click.x, click.y, anchor.x, anchor.y, m_LeaderEnd[slot][0], m_LeaderEnd[slot][1]) <= 3.0;
    const bool inBox = click.x >= bx && click.x <= bx + w && click.y >= by && click.y <= by + h;
    if (!onLeader && !inBox)
        return 0;
    // A hit on the leader or box is reported as a hit on the anchor point, so the caller gets the
    // point and its position in the model.
    pick.m_SelComp = m_AnchorComp.m_Entity;
    pick.SetProjPoint(*m_AnchorComp.m_Entity);
    return 1;
}

int DLabel::IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask)
{
    if (!GetCrit(visKind, selKind, 0) || !(kindMask & 0x40) || !m_AnchorComp.m_Entity)
        return 0;
    if (m_AnchorComp.m_Entity->IsSelected(polygon, mode, kindMask))
        return 1;
    OpenGLScene* view = m_Document ? m_Document->m_CurScene : nullptr;
    const int slot = ViewIndex(view);
    // Elements 0 and 2 are read below, hence at least three points.
    if (!view || slot < 0 || polygon.GetNumber() < 3)
        return 0;
    // These two are taken as opposite corners, and leader and box are tested against the upright
    // rectangle between them. Sorting the coordinates makes the direction in which it was drawn
    // irrelevant.
    const GPointDouble c1 = view->WorldToWindow(*polygon.GetElm(0), 1, 1, 0);
    const GPointDouble c2 = view->WorldToWindow(*polygon.GetElm(2), 1, 1, 0);
    const double x0 = std::min(c1.x, c2.x), x1 = std::max(c1.x, c2.x);
    const double y0 = std::min(c1.y, c2.y), y1 = std::max(c1.y, c2.y);
    const GPointDouble anchor = view->WorldToWindow(*m_AnchorComp.m_Entity, 1, 1, 0);
    const double ax = anchor.x, ay = anchor.y, lx = m_LeaderEnd[slot][0], ly = m_LeaderEnd[slot][1];
    auto inside = [&](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
    // A leader can pass right through the rectangle with both ends outside, so its four sides are
    // tested as well as the ends.
    bool hit = inside(ax, ay) || inside(lx, ly) || SegmentsCross(ax, ay, lx, ly, x0, y0, x1, y0) ||
               SegmentsCross(ax, ay, lx, ly, x1, y0, x1, y1) || SegmentsCross(ax, ay, lx, ly, x1, y1, x0, y1) ||
               SegmentsCross(ax, ay, lx, ly, x0, y1, x0, y0);
    if (!hit) {
        double w = 0, h = 0;
        GetBoxSize(m_LayoutTypes[slot], view, &w, &h);
        const double bx = m_BoxPos[slot][0], by = m_BoxPos[slot][1];
        // The two rectangles meet when their ranges overlap in both directions, touching included:
        // a box from 10 to 110 meets a selection from 100 to 200, since 10 <= 200 and 110 >= 100.
        hit = bx <= x1 && bx + w >= x0 && by <= y1 && by + h >= y0;
    }
    return hit ? 1 : 0;
}
