// The content of a label's box in its five layouts, drawn with the box's
// lower-left corner at the model-view origin (y upward): a framed table of
// the shown rows under a header line. Layout 0 adds a bottom line with the
// name and the text; layout 4 shows the deviations and the worst grade.
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "scene/annotation/DLabel.h"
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
const Cells kCells[5] = {
    {7, 16, 25, 32, 38, 44},   // layout 0 draws layout 1
    {7, 16, 25, 32, 38, 44},
    {7, 16, 25, -1, -1, 31},
    {-1, -1, 7, 14, 20, 26},
    {-1, -1, 6, -1, -1, 6},
};

void Loop(double x0, double y0, double x1, double y1)
{
    glBegin(GL_LINE_LOOP);
    glVertex3d(x0, y0, 0);
    glVertex3d(x1, y0, 0);
    glVertex3d(x1, y1, 0);
    glVertex3d(x0, y1, 0);
    glEnd();
}

VtnString Number(double value)
{
    return VtnFormat("%.3f", value);
}

}  // namespace

void DLabel::DrawBox(int type, OpenGLScene* view)
{
    if (!view || type < 0 || type >= LayoutCount)
        return;
    double w = 0, h = 0;
    GetBoxSize(type, view, &w, &h);
    if (type != 0) {
        DrawLayout(type, view, w, h);
        return;
    }
    const double s = view->m_DpiScale;
    const double p = view->m_CharWidth / 3.0 + s * m_LineWidth;
    Loop(0, 0, w, h);
    VtnString labelWord = CVtnDCompApp::LoadString(383);
    if (m_Name != labelWord)
        view->DrawText3D(GPointDouble(p, p, 0), m_Name, 0, 0);
    view->DrawText3D(GPointDouble(w - s * m_LineWidth, p, 0), m_Text, 1, 0);
    double w1 = 0, h1 = 0;
    GetBoxSize(1, view, &w1, &h1);
    glPushMatrix();
    glTranslated(0, h - h1, 0);
    DrawLayout(1, view, w1, h1);
    glPopMatrix();
}

void DLabel::DrawLayout(int type, OpenGLScene* view, double w, double h)
{
    const double s = view->m_DpiScale;
    const double cw = view->m_CharWidth;
    const double d = s * PrefGlobal.m_HeightFont;
    const double p = cw / 3.0 + s * m_LineWidth;
    const double x0 = p + 2 * cw;
    const Cells& c = kCells[type];
    auto at = [&](double cells) { return x0 + cells * cw; };
    auto text = [&](double x, double y, const VtnString& t) { view->DrawText3D(GPointDouble(x, y, 0), t, 2, 0); };
    // The grade in the box's colour, or red or cyan out of the band; the
    // box's colour is put back after. Read once: a state query stalls the
    // pipeline.
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    auto note = [&](double x, double y, float tolMin, float tolMax, double value) {
        int grade = 0;
        const VtnString t = GetNote(tolMin, tolMax, value, 0, &grade);
        text(x, y, t);
        if (grade == 5 || grade == -5)
            glColor4fv(colour);
    };

    Loop(0, 0, w, h);
    const bool headline = m_Headline != NoHeadline;
    double y = p;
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
        for (unsigned long i = m_Infos.m_Count; i-- > 0;) {
            const LabelInfo* row = m_Infos.GetAt(i);
            if (!row->m_Shown)
                continue;
            text(x0, y, row->GetTitle());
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
    Loop(0, y - p, x0 + 2 * cw, h);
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
    if ((type == 1 || type == 2) && headline) {
        Loop(0, 0, at(18.5), p + d);
        Loop(at(18.5), 0, w, p + d);
    }
    if (type == 4) {
        if (headline) {
            note(at(6), header, m_TolMin, m_TolMax, m_Headline);
        } else if (m_Infos.m_Count > 0) {
            // The row graded farthest from the middle of its band; the
            // first on equal grades.
            const LabelInfo* worst = nullptr;
            int worstGrade = -1;
            for (unsigned long i = 0; i < m_Infos.m_Count; ++i) {
                const LabelInfo* row = m_Infos.GetAt(i);
                if (!row->m_Shown)
                    continue;
                int grade = 0;
                GetNote(row->m_TolMin, row->m_TolMax, row->m_Dev, 0, &grade);
                if (grade == 5 || grade == -5)
                    glColor4fv(colour);
                if (std::abs(grade) > worstGrade) {
                    worstGrade = std::abs(grade);
                    worst = row;
                }
            }
            if (worst)
                note(at(6), header, worst->m_TolMin, worst->m_TolMax, worst->m_Dev);
        }
    }
}
