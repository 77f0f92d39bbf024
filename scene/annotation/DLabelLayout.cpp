// The content of a label's box in its five layouts, drawn with the box's
// lower-left corner at the model-view origin (y upward): a framed table of
// the shown rows under a header line. Layout 0 adds a bottom line with the
// name and the text; layout 4 shows the deviations and the worst grade.
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "scene/annotation/DLabel.h"
#include "scene/annotation/DLabelBatch.h"
#include "scene/annotation/VtnFormat.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

namespace {

// Cell centres of a layout, in character widths after the first column;
// negative: no such cell.
struct Cells {
    double ref, meas, dev, tolMin, tolMax, note;
};
// Indexed by layout number. The deviation cell exists in each layout, so it is drawn without a
// test. In layout 4 deviation and note share a cell: the deviations stand in the rows and the
// grade in the header line, so they do not meet.
const Cells kCells[5] = {
    {7, 16, 25, 32, 38, 44},   // layout 0 draws layout 1
    {7, 16, 25, 32, 38, 44},
    {7, 16, 25, -1, -1, 31},
    {-1, -1, 7, 14, 20, 26},
    {-1, -1, 6, -1, -1, 6},
};

VtnString Number(double value)
{
    return VtnFormat("%.3f", value);
}

}  // namespace

void DLabel::DrawBox(int type, OpenGLScene* view)
{
    if (!view)
        return;
    DLabelBatch batch;
    GLfloat colour[4];
    // The box takes the colour and line width that are current in OpenGL. The colour is set again
    // at the end because drawing with a colour array leaves the current colour undefined.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    batch.SetColour(colour[0], colour[1], colour[2], colour[3]);
    GLfloat width = 1;
    glGetFloatv(GL_LINE_WIDTH, &width);
    batch.SetLineWidth(width);
    DrawBox(type, view, batch);
    batch.Draw(view);
    glColor4fv(colour);
}

void DLabel::DrawBox(int type, OpenGLScene* view, DLabelBatch& batch)
{
    // Adds to the batch without drawing, at the origin the caller has set. The range check also
    // guards the table lookup in DrawLayout.
    if (!view || type < 0 || type >= LayoutCount)
        return;
    double w = 0, h = 0;
    GetBoxSize(type, view, &w, &h);
    if (type != 0) {
        DrawLayout(type, view, w, h, batch);
        return;
    }
    const double s = view->m_DpiScale;
    const double p = view->m_CharWidth / 3.0 + s * m_LineWidth;
    batch.Loop(0, 0, w, h);
    VtnString labelWord = CVtnDCompApp::LoadString(383);
    // A name equal to string 383 is left out of the bottom line.
    if (m_Name != labelWord)
        batch.Text(p, p, 0, m_Name, 0);
    batch.Text(w - s * m_LineWidth, p, 0, m_Text, 1);
    double w1 = 0, h1 = 0;
    GetBoxSize(1, view, &w1, &h1);
    double origin[3];
    batch.GetOrigin(origin);
    // The table of layout 1 goes to the top of the box. By the factors in GetBoxSize, h - h1 is
    // 1.1 font heights, which is the room of the bottom line. The caller's origin is put back
    // after.
    batch.SetOrigin(origin[0], origin[1] + (h - h1), origin[2]);
    DrawLayout(1, view, w1, h1, batch);
    batch.SetOrigin(origin[0], origin[1], origin[2]);
}

void DLabel::DrawLayout(int type, OpenGLScene* view, double w, double h, DLabelBatch& batch)
{
    const double s = view->m_DpiScale;
    const double cw = view->m_CharWidth;
    const double d = s * PrefGlobal.m_HeightFont;
    const double p = cw / 3.0 + s * m_LineWidth;
    // Cells are measured from here. With a character width of 9, a scale of 1 and a line width of
    // 1, p is 4, x0 is 22 and at(7) is 22 + 63 = 85.
    const double x0 = p + 2 * cw;
    const Cells& c = kCells[type];
    auto at = [&](double cells) { return x0 + cells * cw; };
    auto text = [&](double x, double y, const VtnString& t) { batch.Text(x, y, 0, t, 2); };
    // The grade in the box's colour, or red above and cyan below the band;
    // the box's colour is put back after.
    float colour[4];
    // Must be read before the first note, which changes the batch's colour and returns to this
    // one.
    batch.GetColour(colour);
    auto note = [&](double x, double y, float tolMin, float tolMax, double value) {
        int grade = 0;
        const VtnString t = GradeText(tolMin, tolMax, value, &grade);
        if (grade == 5)
            batch.SetColour(1, 0, 0);
        else if (grade == -5)
            batch.SetColour(0, 1, 1);
        text(x, y, t);
        batch.SetColour(colour[0], colour[1], colour[2], colour[3]);
    };

    batch.Loop(0, 0, w, h);
    const bool headline = m_Headline != NoHeadline;
    // The box is filled from the bottom up, and y is the height of the next line: first the
    // headline, then the rows, last the header.
    double y = p;
    // Layouts 3 and 4 show the headline instead of the rows, which is why GetBoxSize gives them a
    // fixed height in that case.
    bool rows = type <= 2 || !headline;
    if (headline) {
        if (type <= 2) {
            text(at(9), y, VtnString("3D"));
            text(at(c.dev), y, Number(m_Headline));
            if (type == 1) {
                text(at(c.tolMin), y, Number(m_TolMin));
                text(at(c.tolMax), y, Number(m_TolMax));
            }
            note(at(c.note), y, m_TolMin, m_TolMax, m_Headline);
        } else if (type == 3) {
            text(x0, y, VtnString("3D"));
            text(at(c.dev), y, Number(m_Headline));
            text(at(c.tolMin), y, Number(m_TolMin));
            text(at(c.tolMax), y, Number(m_TolMax));
            note(at(c.note), y, m_TolMin, m_TolMax, m_Headline);
        } else {
            text(x0, y, VtnString("3D"));
            text(at(6), y, Number(m_Headline));
        }
        y = 2 * p + d;
    }
    if (rows) {
        const double pitch = type == 4 ? p + d : 1.1 * d;
        // Walked backwards because y rises: the last row lands lowest and the first stands right
        // under the header. The test before the decrement also copes with an empty table, where an
        // unsigned index could not go below zero.
        for (unsigned long i = m_Infos.m_Count; i-- > 0;) {
            const LabelInfo* row = m_Infos.GetAt(i);
            if (!row->m_Shown)
                continue;
            text(x0, y, row->GetTitle());
            // A negative centre means that this layout has no such column.
            if (c.ref >= 0)
                text(at(c.ref), y, Number(row->m_Ref));
            if (c.meas >= 0)
                text(at(c.meas), y, Number(row->m_Meas));
            text(at(c.dev), y, Number(row->m_Dev));
            if (c.tolMin >= 0)
                text(at(c.tolMin), y, Number(row->m_TolMin));
            if (c.tolMax >= 0)
                text(at(c.tolMax), y, Number(row->m_TolMax));
            if (type != 4)
                note(at(c.note), y, row->m_TolMin, row->m_TolMax, row->m_Dev);
            y += pitch;
        }
    }
    // By now y has passed the last row, so this frames the label's number at the left of the
    // header line, up to the top of the box.
    batch.Loop(0, y - p, x0 + 2 * cw, h);
    const double header = y + p / 2;
    text(x0, header, VtnFormat("%d", m_Number));
    switch (type) {
    case 1:
        for (auto [cell, word] : {std::pair{c.ref, "Ref"}, {c.meas, "Meas"}, {c.dev, "Dev"}, {c.tolMin, "Tol-"},
                                  {c.tolMax, "Tol+"}, {c.note, "Note"}})
            text(at(cell), header, VtnString(word));
        break;
    case 2:
        for (auto [cell, word] : {std::pair{c.ref, "Ref"}, {c.meas, "Meas"}, {c.dev, "Dev"}, {c.note, "Note"}})
            text(at(cell), header, VtnString(word));
        break;
    case 3:
        for (auto [cell, word] : {std::pair{c.dev, "Dev"}, {c.tolMin, "Tol-"}, {c.tolMax, "Tol+"}, {c.note, "Note"}})
            text(at(cell), header, VtnString(word));
        break;
    default:
        break;
    }
    // The headline's line is split at 18.5 characters, between the cells at 16 and 25: the "3D"
    // mark on the left, the values on the right.
    if ((type == 1 || type == 2) && headline) {
        batch.Loop(0, 0, at(18.5), p + d);
        batch.Loop(at(18.5), 0, w, p + d);
    }
    if (type == 4) {
        if (headline) {
            note(at(6), header, m_TolMin, m_TolMax, m_Headline);
        } else if (m_Infos.m_Count > 0) {
            // The row graded farthest from the middle of its band; the
            // first on equal grades.
            const LabelInfo* worst = nullptr;
            // Starts below any grade so that the first shown row is taken even with grade 0.
            // Grades 2, -4 and 4 select the row with -4, since an equal size does not replace it.
            int worstGrade = -1;
            for (unsigned long i = 0; i < m_Infos.m_Count; ++i) {
                const LabelInfo* row = m_Infos.GetAt(i);
                if (!row->m_Shown)
                    continue;
                int grade = 0;
                GradeText(row->m_TolMin, row->m_TolMax, row->m_Dev, &grade);
                if (std::abs(grade) > worstGrade) {
                    worstGrade = std::abs(grade);
                    worst = row;
                }
            }
            // Stays null when all rows are hidden; the header then has no grade.
            if (worst)
                note(at(6), header, worst->m_TolMin, worst->m_TolMax, worst->m_Dev);
        }
    }
}
