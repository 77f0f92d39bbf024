#pragma once
// DlgPointTxt: the measurement panel of the point input dialog, a vertical
// stack of collapsible blocks (DlgPointBloc and its subclasses) on a
// surface with a vertical scroll bar. The report rebuilds the blocks after
// each point; the panel keeps the scroll range in step and lays the blocks
// out again whenever its width changes (a scroll bar appearing included).
#include <memory>

#include "scene/VtnDCompApi.h"
#include "scene/annotation/DlgPointSurface.h"

class DlgPoint;
class DlgPointBloc;

class VTNDCOMP_API DlgPointTxt {
public:
    enum { IDD = 258, FirstId = 10000, LineStep = 13 };
    // Spacing between controls and blocks, in pixels.
    static const int s_HGap;
    static const int s_VGap;
    // Scroll requests of the bar.
    enum ScrollCode { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb };

    explicit DlgPointTxt(std::unique_ptr<DlgPointSurface> surface);
    ~DlgPointTxt();
    DlgPointTxt(const DlgPointTxt&) = delete;
    DlgPointTxt& operator=(const DlgPointTxt&) = delete;

    DlgPointSurface& Surface() { return *m_Surface; }
    // Replaces the blocks by those of the owner's last report.
    void ShowReport(DlgPoint& owner);
    // Sets the scroll range from the last block's bottom; lays the blocks
    // out again when the usable width changed.
    void UpdateScroll();
    void OnSize();
    void OnVScroll(ScrollCode code, int thumb);
    // A click on a block control: 1 when a block took it.
    int OnCommand(int id);
    DlgPointBloc* LastBlock() const;

    // Sizes of the sample "+" button and check box.
    int m_ButtonWidth = 18, m_ButtonHeight = 16;
    int m_CheckWidth = 13, m_CheckHeight = 13;
    int m_ClientWidth = 0, m_ClientHeight = 0;
    // Minus the scroll position, in pixels.
    int m_ScrollOffset = 0;
    int m_Range = 0;
    DlgPointBloc* m_FirstBlock = nullptr;  // owns the chain

private:
    void ScrollTo(int position);
    std::unique_ptr<DlgPointSurface> m_Surface;
};
