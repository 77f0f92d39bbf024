/*
 * Adds up to three controls above a block's detail text, chosen by one table row per Kind. The
 * constructor makes them after the base has made button and title and before Finish takes the
 * detail id. GetDetailOrigin both positions them and returns where the text starts below them. The
 * expansion is loaded at construction and written back through SaveExpand when Expand runs.
 */
#include "scene/annotation/DlgPointBlocExt.h"

#include <algorithm>

#include "scene/annotation/DlgPointSurface.h"
#include "scene/annotation/DlgPointTxt.h"
#include "scene/document/CVtnDCompApp.h"

namespace {

constexpr unsigned long kProfile = 5;
constexpr int kIconWidth = 11, kCommentWidth = 110, kPictureWidth = 72, kPictureHeight = 38;

// Indexed directly by Kind, so the rows must stay in the enum's order; a 0 leaves that control
// out.
const DlgPointBlocExt::Look kLooks[] = {
    {u"DlgPointBlocCoor", 0, 0, 0},
    {u"DlgPointBlocAngPlane", 256, 528, 255},
    {u"DlgPointBlocAngSeg", 256, 529, 255},
    {u"DlgPointBlocDistPtPl", 250, 530, 0},
    {u"DlgPointBlocDistPtSeg", 250, 530, 0},
    {u"DlgPointBlocSegPl", 250, 530, 255},
    {u"DlgPointBlocSegSeg", 250, 532, 255},
    {u"DlgPointBlocPlPl", 250, 531, 255},
};

}  // namespace

// Static and given the kind, because the constructor needs the section name for a base class
// before m_Kind is set.
const DlgPointBlocExt::Look& DlgPointBlocExt::LookOf(Kind kind)
{
    return kLooks[kind];
}

DlgPointBlocExt::DlgPointBlocExt(DlgPoint* owner, const std::u16string& title, const std::u16string& detail,
                                 Kind kind)
    : DlgPointBloc(owner, title, detail), CIniFile(VtnString(LookOf(kind).section)), m_Kind(kind)
{
    const Look& look = LookOf(kind);
    DlgPointSurface& s = Surface();
    if (look.icon) {
        m_IconId = NextId();
        s.Create(m_IconId, DlgPointSurface::Picture, u"", false);
        m_Extras.push_back(m_IconId);
    }
    if (look.comment) {
        m_CommentId = NextId();
        s.Create(m_CommentId, DlgPointSurface::Edit, CVtnDCompApp::LoadString(look.comment).m_Wide, false);
        m_Extras.push_back(m_CommentId);
    }
    if (look.picture) {
        m_PictureId = NextId();
        s.Create(m_PictureId, DlgPointSurface::Picture, u"", false);
        m_Extras.push_back(m_PictureId);
    }
    Finish(static_cast<int>(Load(VtnString(u"m_Expand"), 1L, kProfile)));
}

void DlgPointBlocExt::GetDetailOrigin(int* xy)
{
    DlgPointBloc::GetDetailOrigin(xy);
    DlgPointSurface& s = Surface();
    const int x0 = xy[0], y0 = xy[1];
    // Starts one gap above y0 so that, with no extra controls, adding the gap at the end returns
    // y0 unchanged.
    int x = x0, bottom = y0 - DlgPointTxt::s_VGap;
    if (m_IconId) {
        const int height = LookOf(m_Kind).icon == 250 ? 22 : 11;
        s.SetRect(m_IconId, {x, y0, kIconWidth, height});
        x += kIconWidth;
        bottom = std::max(bottom, y0 + height);
    }
    if (m_CommentId) {
        const int cx = x + DlgPointTxt::s_HGap;
        const int height = FittedHeight(s.GetText(m_CommentId), kCommentWidth);
        s.SetRect(m_CommentId, {cx, y0, kCommentWidth, height});
        bottom = std::max(bottom, y0 + height);
    }
    if (m_PictureId) {
        // 121 is kIconWidth + kCommentWidth (11 + 110), which puts the picture one gap to the
        // right of the comment; the three numbers must change together.
        s.SetRect(m_PictureId, {x0 + 2 * DlgPointTxt::s_HGap + 121, y0, kPictureWidth, kPictureHeight});
        bottom = std::max(bottom, y0 + kPictureHeight);
    }
    xy[0] = x0;
    // With a 22 high icon, a 30 high comment and the 38 high picture, the text starts at y0 + 38 +
    // s_VGap.
    xy[1] = bottom + DlgPointTxt::s_VGap;
}

void DlgPointBlocExt::SaveExpand(int mode)
{
    if (mode == 1 || mode == 2)
        Save(VtnString(u"m_Expand"), mode, kProfile);
}
