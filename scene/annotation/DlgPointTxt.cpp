/*
 * Stacks the report blocks on a surface and scrolls by moving the blocks themselves, so block
 * coordinates already include m_ScrollOffset, which is zero or negative. ShowReport, OnSize and
 * OnCommand call UpdateScroll, which recomputes m_Range from the last block's bottom and pulls the
 * offset back into range. Scroll events pass through OnVScroll to ScrollTo, which relies on that
 * range.
 */
#include "scene/annotation/DlgPointTxt.h"

#include <algorithm>

#include "scene/annotation/DlgPoint.h"
#include "scene/annotation/DlgPointBloc.h"
#include "scene/annotation/DlgPointBlocExt.h"
#include "scene/annotation/DlgPointBlocSwitch.h"

const int DlgPointTxt::s_HGap = 4;
const int DlgPointTxt::s_VGap = 4;

DlgPointTxt::DlgPointTxt(std::unique_ptr<DlgPointSurface> surface) : m_Surface(std::move(surface))
{
    m_Surface->ClientSize(m_ClientWidth, m_ClientHeight);
    // The callbacks hold this, so the destructor has to clear them before the panel goes.
    m_Surface->m_OnClick = [this](int id) { OnCommand(id); };
    m_Surface->m_OnScroll = [this](int position) { OnVScroll(Thumb, position); };
    m_Surface->m_OnSize = [this] { OnSize(); };
}

DlgPointTxt::~DlgPointTxt()
{
    // The surface is a member and outlives this body, so it still exists while the blocks are
    // deleted.
    delete m_FirstBlock;
    m_Surface->m_OnClick = nullptr;
    m_Surface->m_OnScroll = nullptr;
    m_Surface->m_OnSize = nullptr;
}

DlgPointBloc* DlgPointTxt::LastBlock() const
{
    DlgPointBloc* b = m_FirstBlock;
    while (b && b->m_Next)
        b = b->m_Next;
    return b;
}

void DlgPointTxt::ShowReport(DlgPoint& owner)
{
    delete m_FirstBlock;
    // Cleared before the new blocks are made, so that LastBlock cannot walk the deleted ones.
    m_FirstBlock = nullptr;
    for (const DlgPoint::ReportBlock& r : owner.m_Report) {
        switch (r.kind) {
        case DlgPoint::BlocDistPtPt:
            new DlgPointBlocSwitch(&owner, r.title, r.detail, DlgPointBlocSwitch::DistPtPt);
            break;
        case DlgPoint::BlocLocCir:
            new DlgPointBlocSwitch(&owner, r.title, r.detail, DlgPointBlocSwitch::LocCir);
            break;
        default: {
            // Indexed by the report kind itself, so the order must follow the kinds of DlgPoint;
            // kinds 0 and 1 share Coor.
            static const DlgPointBlocExt::Kind kinds[] = {
                DlgPointBlocExt::Coor,      DlgPointBlocExt::Coor,   DlgPointBlocExt::AngPlane,
                DlgPointBlocExt::DistPtPl,  DlgPointBlocExt::PlPl,   DlgPointBlocExt::AngSeg,
                DlgPointBlocExt::DistPtSeg, DlgPointBlocExt::SegSeg, DlgPointBlocExt::SegPl};
            new DlgPointBlocExt(&owner, r.title, r.detail, kinds[r.kind]);
        }
        }
    }
    UpdateScroll();
    m_Surface->Refresh();
}

void DlgPointTxt::UpdateScroll()
{
    // A scroll bar that appears or goes changes the usable width: the
    // blocks are laid out again and the range computed once more.
    for (int pass = 0; pass < 3; ++pass) {
        DlgPointBloc* last = LastBlock();
        const int bottom = last ? last->GetBottom() : 0;
        // Subtracting the offset gives the unscrolled bottom. With bottom 250, offset -250 and
        // height 300 the range is 250 + 250 + 4 - 300 = 204, so the blocks move down by 46 and the
        // offset becomes -204.
        int range = bottom - m_ScrollOffset + s_VGap - m_ClientHeight;
        if (range <= 0) {
            if (m_ScrollOffset != 0 && m_FirstBlock)
                m_FirstBlock->Move(-m_ScrollOffset);
            m_ScrollOffset = 0;
            range = 0;
        } else if (-m_ScrollOffset > range) {
            if (m_FirstBlock)
                m_FirstBlock->Move(-range - m_ScrollOffset);
            m_ScrollOffset = -range;
        }
        m_Range = range;
        m_Surface->SetScroll(range, m_ClientHeight, -m_ScrollOffset);
        int width = 0, height = 0;
        m_Surface->ClientSize(width, height);
        m_ClientHeight = height;
        // Settled once the bar no longer alters the width; the pass limit ends the loop if the bar
        // keeps coming and going.
        if (width == m_ClientWidth)
            return;
        m_ClientWidth = width;
        if (m_FirstBlock)
            m_FirstBlock->Relayout();
        m_Surface->Refresh();
    }
}

void DlgPointTxt::OnSize()
{
    int width = 0, height = 0;
    m_Surface->ClientSize(width, height);
    m_ClientHeight = height;
    if (width != m_ClientWidth) {
        m_ClientWidth = width;
        if (m_FirstBlock)
            m_FirstBlock->Relayout();
        m_Surface->Refresh();
    }
    // Needed even at an unchanged width, since the height alone changes the range.
    UpdateScroll();
}

void DlgPointTxt::OnVScroll(ScrollCode code, int thumb)
{
    const int position = -m_ScrollOffset;
    int target = position;
    switch (code) {
    case LineUp: target -= LineStep; break;
    case LineDown: target += LineStep; break;
    case PageUp: target -= m_ClientHeight; break;
    case PageDown: target += m_ClientHeight; break;
    case Top: target = 0; break;
    case Bottom: target = m_Range; break;
    case Thumb: target = thumb; break;
    }
    ScrollTo(target);
}

void DlgPointTxt::ScrollTo(int position)
{
    // UpdateScroll keeps m_Range at 0 or more, as std::clamp needs an upper bound not below the
    // lower one.
    position = std::clamp(position, 0, m_Range);
    const int offset = -position;
    // Blocks move by the difference: from position 100 to 130 they go up by 30.
    if (offset != m_ScrollOffset && m_FirstBlock)
        m_FirstBlock->Move(offset - m_ScrollOffset);
    m_ScrollOffset = offset;
    m_Surface->SetScroll(m_Range, m_ClientHeight, position);
    m_Surface->Refresh();
}

int DlgPointTxt::OnCommand(int id)
{
    if (!m_FirstBlock || !m_FirstBlock->OnCommand(id, 0))
        return 0;
    UpdateScroll();
    m_Surface->Refresh();
    return 1;
}
