/*
 * Lays out a chain of collapsible blocks on a shared control surface, each block placing itself
 * under the one before. Building takes two steps: the constructor links the block in and makes its
 * button and title, then Finish adds the detail edit, places everything and applies the stored
 * expansion. Commands, moves and relayouts travel down m_Next, while the previous block's
 * GetBottom supplies the next one's top.
 */
#include "scene/annotation/DlgPointBloc.h"

#include <algorithm>

#include "scene/annotation/DlgPoint.h"
#include "scene/annotation/DlgPointSurface.h"
#include "scene/annotation/DlgPointTxt.h"

DlgPointBloc::DlgPointBloc(DlgPoint* owner, const std::u16string& title, const std::u16string& detail)
    : m_Owner(owner), m_Title(title), m_Detail(detail), m_LastId(DlgPointTxt::FirstId)
{
    DlgPointTxt& panel = Panel();
    // The last block must have run Finish by now: GetLastId returns its detail id, which is 0
    // before that, and the numbering would start again at 1.
    if (DlgPointBloc* last = panel.LastBlock()) {
        m_Prev = last;
        last->m_Next = this;
        m_LastId = last->GetLastId();
    } else {
        panel.m_FirstBlock = this;
    }
    m_ButtonId = NextId();
    m_TitleId = NextId();
    Surface().Create(m_ButtonId, DlgPointSurface::Button, u"+", true);
    Surface().Create(m_TitleId, DlgPointSurface::Edit, m_Title, true);
}

DlgPointBloc::~DlgPointBloc()
{
    // The recursion removes the blocks from the end; each one then clears the pointer that led to
    // it, either m_Next or the panel's m_FirstBlock.
    delete m_Next;
    if (m_Prev)
        m_Prev->m_Next = nullptr;
    else if (m_Owner && m_Owner->m_Panel && m_Owner->m_Panel->m_FirstBlock == this)
        m_Owner->m_Panel->m_FirstBlock = nullptr;
    // Surface() goes through m_Owner->m_Panel, so the controls are destroyed only while a panel is
    // attached.
    if (m_Owner && m_Owner->m_Panel) {
        DlgPointSurface& s = Surface();
        for (int id : {m_ButtonId, m_TitleId, m_DetailId})
            if (id)
                s.Destroy(id);
        for (int id : m_Extras)
            s.Destroy(id);
    }
}

DlgPointSurface& DlgPointBloc::Surface()
{
    return Panel().Surface();
}

DlgPointTxt& DlgPointBloc::Panel()
{
    return *m_Owner->m_Panel;
}

void DlgPointBloc::Finish(int expand)
{
    m_DetailId = NextId();
    Surface().Create(m_DetailId, DlgPointSurface::Edit, m_Detail, false);
    ShowExtras(false);
    // Place reaches the subclass's GetDetailOrigin, since Finish is called from the subclass
    // constructor's body; the extra controls need their ids by then.
    Place();
    if (expand == 2)
        Expand(2);
}

int DlgPointBloc::FittedHeight(const std::u16string& text, int width)
{
    return Surface().TextHeight(text, std::max(1, width));
}

void DlgPointBloc::Place()
{
    DlgPointTxt& panel = Panel();
    DlgPointSurface& s = Surface();
    // Scrolling enters only through the first block. The others inherit it from their
    // predecessor's bottom, so blocks must be placed front to back.
    const int top = m_Prev ? m_Prev->GetBottom() + DlgPointTxt::s_VGap : DlgPointTxt::s_VGap + panel.m_ScrollOffset;
    s.SetRect(m_ButtonId, {DlgPointTxt::s_HGap, top, panel.m_ButtonWidth, panel.m_ButtonHeight});
    const int titleX = DlgPointTxt::s_HGap + panel.m_ButtonWidth + DlgPointTxt::s_HGap;
    const int titleWidth = panel.m_ClientWidth - titleX;
    s.SetRect(m_TitleId, {titleX, top, titleWidth, FittedHeight(m_Title, titleWidth)});
    int origin[2];
    // Reads the button and title rectangles back from the surface, so both must be set first.
    GetDetailOrigin(origin);
    const int detailWidth = panel.m_ClientWidth - origin[0];
    s.SetRect(m_DetailId, {origin[0], origin[1], detailWidth, FittedHeight(m_Detail, detailWidth)});
}

void DlgPointBloc::GetDetailOrigin(int* xy)
{
    const DlgPointSurface::Rect button = Surface().GetRect(m_ButtonId), title = Surface().GetRect(m_TitleId);
    xy[0] = button.Right() - DlgPointTxt::s_HGap;
    xy[1] = std::max(button.Bottom(), title.Bottom()) + DlgPointTxt::s_VGap;
}

int DlgPointBloc::OnCommand(int id, int code)
{
    if (id == m_ButtonId) {
        Expand(0);
        return 1;
    }
    return m_Next ? m_Next->OnCommand(id, code) : 0;
}

void DlgPointBloc::Expand(int mode)
{
    DlgPointSurface& s = Surface();
    if (mode == 0)
        mode = s.IsShown(m_DetailId) ? 1 : 2;
    // With the title ending at 40 and the detail at 100, later blocks move by 60 on expanding and
    // by -60 on collapsing. A mode already in force gives no difference and moves nothing.
    const int before = GetBottom();
    const bool show = mode == 2;
    s.Show(m_DetailId, show);
    ShowExtras(show);
    s.SetText(m_ButtonId, show ? u"-" : u"+");
    const int after = GetBottom();
    if (m_Next && after != before)
        m_Next->Move(after - before);
    SaveExpand(mode);
}

void DlgPointBloc::Move(int dy)
{
    if (dy == 0)
        return;
    auto moveOwn = [this, dy] {
        DlgPointSurface& s = Surface();
        // Hidden controls move too, so a collapsed detail is already in place when it is shown.
        std::vector<int> ids{m_ButtonId, m_TitleId, m_DetailId};
        ids.insert(ids.end(), m_Extras.begin(), m_Extras.end());
        for (int id : ids) {
            DlgPointSurface::Rect r = s.GetRect(id);
            r.y += dy;
            s.SetRect(id, r);
        }
    };
    // Up: this block first; down: the later ones first.
    if (dy < 0) {
        moveOwn();
        if (m_Next)
            m_Next->Move(dy);
    } else {
        if (m_Next)
            m_Next->Move(dy);
        moveOwn();
    }
}

int DlgPointBloc::GetBottom()
{
    DlgPointSurface& s = Surface();
    return s.IsShown(m_DetailId) ? s.GetRect(m_DetailId).Bottom() : s.GetRect(m_TitleId).Bottom();
}

int DlgPointBloc::GetLastId()
{
    return m_DetailId;
}

void DlgPointBloc::Relayout()
{
    Place();
    if (m_Next)
        m_Next->Relayout();
}

void DlgPointBloc::ShowExtras(bool show)
{
    for (int id : m_Extras)
        Surface().Show(id, show);
}

void DlgPointBloc::SaveExpand(int) {}
