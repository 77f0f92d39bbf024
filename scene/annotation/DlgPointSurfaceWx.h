#pragma once
// DlgPointSurfaceWx: the measurement panel's surface as a wx panel with its
// own vertical scroll bar, standing in the point dialog's window where the
// report edit was. Text heights are measured with the panel's font and
// wrapped between words, as the read-only edits show them.
#include <map>
#include <memory>

#include <wx/panel.h>
#include <wx/weakref.h>

#include "scene/annotation/DlgPointSurface.h"

class VtnDialog;
class wxScrollBar;
class wxWindow;

class VTNDCOMP_API DlgPointSurfaceWx : public DlgPointSurface {
public:
    // A surface in place of the control id of a dialog shown through wx;
    // null when the dialog has no wx window.
    static std::unique_ptr<DlgPointSurfaceWx> ReplaceControl(VtnDialog& dialog, int id);
    explicit DlgPointSurfaceWx(wxWindow* parent);
    ~DlgPointSurfaceWx() override;

    void Create(int id, Kind kind, const std::u16string& text, bool visible) override;
    void Destroy(int id) override;
    void SetRect(int id, const Rect& rect) override;
    Rect GetRect(int id) const override;
    void Show(int id, bool show) override;
    bool IsShown(int id) const override;
    void SetText(int id, const std::u16string& text) override;
    std::u16string GetText(int id) const override;
    void SetCheck(int id, int state) override;
    int GetCheck(int id) const override;
    int TextHeight(const std::u16string& text, int width) const override;
    int TextWidth(const std::u16string& text) const override;
    void ClientSize(int& width, int& height) const override;
    void SetScroll(int range, int page, int position) override;
    int ScrollPosition() const override;
    void Refresh() override;

    wxPanel* Window() const { return m_Panel.get(); }

private:
    wxWindow* Get(int id) const;
    wxWeakRef<wxPanel> m_Panel;
    wxScrollBar* m_Bar = nullptr;
    std::map<int, wxWindow*> m_Controls;
};
