/*
 * Turns the layer's requests for dialogs, message boxes, file dialogs, cursors, timers, clipboard
 * and status text into wx calls. Message boxes and file dialogs ask the script first when one is
 * set and then show no window, while a dialog's peer is handed the script and uses it itself.
 * Flags and answers are translated between the Windows-style constants of the callers and those of
 * wx. The main frame is held weakly and owns the windows that are given no other parent.
 */
#include "platform/ui/VtnUiWxBackend.h"

#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/weakref.h>
#include <wx/wx.h>

#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnUiCursor.h"
#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnFileDialog.h"
#include "platform/ui/VtnFileFilter.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnTimer.h"
#include "platform/ui/VtnUiError.h"
#include "platform/ui/VtnUiScript.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "platform/ui/VtnWxText.h"

// The weak reference turns null when wx destroys the frame, so MainFrame and DefaultParent then
// return null instead of a dangling pointer.
struct VtnUiWxBackend::FrameRef {
    wxWeakRef<wxFrame> frame;
};

namespace {
// Overriding Notify makes wx call it straight on each tick, with no timer event to bind. The
// VtnTimer is held by reference and must outlive this peer.
class WxTimerPeer : public VtnTimerPeer, public wxTimer {
public:
    explicit WxTimerPeer(VtnTimer& timer) : m_timer(timer) {}
    void Start(int ms) override { wxTimer::Start(ms, wxTIMER_CONTINUOUS); }
    void Stop() override { wxTimer::Stop(); }
    void Notify() override { m_timer.Fire(); }

private:
    VtnTimer& m_timer;
};

wxStockCursor Stock(VtnCursorShape s)
{
    switch (s) {
    case VtnCursorShape::None: return wxCURSOR_BLANK;
    case VtnCursorShape::Arrow: return wxCURSOR_ARROW;
    case VtnCursorShape::Wait: return wxCURSOR_WAIT;
    case VtnCursorShape::Cross: return wxCURSOR_CROSS;
    case VtnCursorShape::IBeam: return wxCURSOR_IBEAM;
    case VtnCursorShape::NoDrop: return wxCURSOR_NO_ENTRY;
    case VtnCursorShape::Hand: return wxCURSOR_HAND;
    case VtnCursorShape::SizeAll: return wxCURSOR_SIZING;
    case VtnCursorShape::SizeNS: return wxCURSOR_SIZENS;
    case VtnCursorShape::SizeWE: return wxCURSOR_SIZEWE;
    // A Resource shape has no stock picture. ShowCursor sorts such cursors out by their own shape
    // first; one that still arrives here gets the arrow.
    case VtnCursorShape::Resource: break;
    }
    return wxCURSOR_ARROW;
}

// Undoes the relabelling done in MessageBox. For MB_ABORTRETRYIGNORE the Yes, No and Cancel
// buttons read Abort, Retry and Ignore, so wxID_NO comes back as IDRETRY. For MB_RETRYCANCEL the
// OK button reads Retry, so wxID_OK becomes IDRETRY too.
int FromWxAnswer(int wxAnswer, unsigned type)
{
    const unsigned set = type & MB_TYPEMASK;
    switch (wxAnswer) {
    case wxID_YES: return set == MB_ABORTRETRYIGNORE ? IDABORT : IDYES;
    case wxID_NO: return set == MB_ABORTRETRYIGNORE ? IDRETRY : IDNO;
    case wxID_OK: return set == MB_RETRYCANCEL ? IDRETRY : IDOK;
    case wxID_CANCEL: return set == MB_ABORTRETRYIGNORE ? IDIGNORE : IDCANCEL;
    }
    return IDCANCEL;
}
}

VtnUiWxBackend::VtnUiWxBackend() : m_frame(std::make_unique<FrameRef>()) {}
VtnUiWxBackend::~VtnUiWxBackend() = default;

void VtnUiWxBackend::SetMainFrame(wxFrame* frame) { m_frame->frame = frame; }
wxFrame* VtnUiWxBackend::MainFrame() const { return m_frame->frame; }
wxWindow* VtnUiWxBackend::DefaultParent() const { return m_frame->frame; }

std::unique_ptr<VtnDialogPeer> VtnUiWxBackend::MakeDialog(VtnDialog& dialog, VtnDialog* parent, bool modal)
{
    // The main frame stays the owner when there is no parent dialog or its peer is not a wx one.
    wxWindow* owner = DefaultParent();
    if (parent)
        if (auto* p = dynamic_cast<VtnWxDialogPeer*>(parent->Peer()))
            owner = p->Window();
    return std::make_unique<VtnWxDialogPeer>(dialog, owner, modal, m_script);
}

std::unique_ptr<VtnDialogPeer> VtnUiWxBackend::MakePage(VtnDialog& page, VtnDialog& host, int tabId, const std::string& tabText)
{
    // A page lives inside a tab control of its host, so unlike MakeDialog there is no fallback to
    // the main frame.
    auto* hostPeer = dynamic_cast<VtnWxDialogPeer*>(host.Peer());
    if (!hostPeer)
        throw VtnUiError("The host of page " + page.Describe() + " is not a wx window");
    return std::make_unique<VtnWxDialogPeer>(page, *hostPeer, tabId, tabText);
}

int VtnUiWxBackend::MessageBox(const std::string& text, const std::string& caption, unsigned type)
{
    if (m_script)
        return m_script->TakeMessageBoxAnswer(text, caption, type);
    long style = 0;
    const unsigned set = type & MB_TYPEMASK;
    switch (set) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL: style = wxOK | wxCANCEL; break;
    case MB_ABORTRETRYIGNORE:
    case MB_YESNOCANCEL: style = wxYES_NO | wxCANCEL; break;
    case MB_YESNO: style = wxYES_NO; break;
    default: style = wxOK; break;
    }
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: style |= wxICON_ERROR; break;
    case MB_ICONQUESTION: style |= wxICON_QUESTION; break;
    case MB_ICONWARNING: style |= wxICON_WARNING; break;
    case MB_ICONINFORMATION: style |= wxICON_INFORMATION; break;
    default: break;
    }
    // The second button is Cancel in the two-button OK sets and No in the Yes/No sets. For
    // MB_ABORTRETRYIGNORE the No button is the one labelled Retry.
    if ((type & MB_DEFMASK) == MB_DEFBUTTON2)
        style |= (set == MB_OKCANCEL || set == MB_RETRYCANCEL) ? wxCANCEL_DEFAULT : wxNO_DEFAULT;
    wxMessageDialog box(DefaultParent(), VtnWxText::ToWx(text), VtnWxText::ToWx(caption), style);
    if (set == MB_RETRYCANCEL)
        box.SetOKCancelLabels("&Retry", "&Cancel");
    if (set == MB_ABORTRETRYIGNORE)
        box.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
    return FromWxAnswer(box.ShowModal(), type);
}

int VtnUiWxBackend::FileDialog(VtnFileDialogRequest& request)
{
    if (m_script)
        return m_script->TakeFileDialogAnswer(request);
    long style = request.open ? wxFD_OPEN : wxFD_SAVE;
    if (request.flags & OFN_ALLOWMULTISELECT)
        style |= wxFD_MULTIPLE;
    if (request.flags & OFN_OVERWRITEPROMPT)
        style |= wxFD_OVERWRITE_PROMPT;
    if (request.flags & OFN_FILEMUSTEXIST)
        style |= wxFD_FILE_MUST_EXIST;
    if (!(request.flags & OFN_NOCHANGEDIR))
        style |= wxFD_CHANGE_DIR;
    const VtnFileFilter filter(request.filter);
    std::string folder = request.initialFolder, name = request.fileName;
    const size_t slash = name.find_last_of('/');
    // A path in the file name is split: "/data/a.png" gives the folder "/data" and the name
    // "a.png". A folder given in the request wins, but the name loses its path either way.
    if (slash != std::string::npos) {
        if (folder.empty())
            folder = name.substr(0, slash);
        name = name.substr(slash + 1);
    }
    wxFileDialog dlg(DefaultParent(), VtnWxText::ToWx(request.title), VtnWxText::ToWx(folder), VtnWxText::ToWx(name),
                     VtnWxText::ToWx(filter.ToWxWildcard()), style);
    // Callers count filters from 1 and wx from 0. With three filters a request for 9 is clamped to
    // 3 and becomes index 2. Without filters the clamp's upper bound would lie below its lower
    // one, hence the test.
    if (filter.Count())
        dlg.SetFilterIndex(std::clamp(request.filterIndex, 1, int(filter.Count())) - 1);
    // A cancelled dialog leaves the request's paths and chosen filter as they were.
    if (dlg.ShowModal() != wxID_OK)
        return IDCANCEL;
    wxArrayString paths;
    if (style & wxFD_MULTIPLE)
        dlg.GetPaths(paths);
    else
        paths.Add(dlg.GetPath());
    // The paths are added behind those the request already holds; the list is not cleared here.
    for (const wxString& p : paths)
        request.paths.push_back(VtnWxText::FromWx(p));
    request.chosenFilter = dlg.GetFilterIndex() + 1;
    return IDOK;
}

void VtnUiWxBackend::Beep(unsigned)
{
    wxBell();
}

void VtnUiWxBackend::ShowCursor(const VtnUiCursor& cursor)
{
    if (cursor.Shape() != VtnCursorShape::Resource) {
        wxSetCursor(wxCursor(Stock(cursor.Shape())));
        return;
    }
    const VtnCursorResource* res = VtnResources::FindCursor(cursor);
    if (!res) {
        wxSetCursor(wxCursor(wxCURSOR_BLANK)); // a cursor found nowhere shows none
        return;
    }
    // A cursor resource may name a stock shape instead of carrying a picture. With neither, Stock
    // turns None into the blank cursor.
    if (res->stock != VtnCursorShape::None || res->picture.empty()) {
        wxSetCursor(wxCursor(Stock(res->stock)));
        return;
    }
    VtnImage picture;
    wxImage img;
    if (picture.Load(res->picture))
        img = VtnWxText::ToWxImage(picture);
    // Both a picture that fails to load and one that cannot be converted end here, since img is
    // then not valid.
    if (!img.IsOk()) {
        wxSetCursor(wxCursor(wxCURSOR_BLANK));
        return;
    }
    // The hot spot travels to wxCursor as image options, so it must be set before the cursor is
    // made from the image.
    img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, res->hotX);
    img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, res->hotY);
    wxSetCursor(wxCursor(img));
}

std::unique_ptr<VtnTimerPeer> VtnUiWxBackend::MakeTimer(VtnTimer& timer)
{
    return std::make_unique<WxTimerPeer>(timer);
}

void VtnUiWxBackend::SetClipboardText(const std::string& text)
{
    // The locker opens the clipboard and closes it at the end of the scope. If it cannot be
    // opened, the text is dropped without a report. SetData takes over the data object, so it is
    // not deleted here.
    wxClipboardLocker lock;
    if (!!lock)
        wxTheClipboard->SetData(new wxTextDataObject(VtnWxText::ToWx(text)));
}

bool VtnUiWxBackend::GetClipboardText(std::string& text)
{
    wxClipboardLocker lock;
    // On each false return the caller's text is left unchanged.
    if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
        return false;
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data))
        return false;
    text = VtnWxText::FromWx(data.GetText());
    return true;
}

void VtnUiWxBackend::SetStatusText(const std::string& text)
{
    // Kept here as well, so GetStatusText answers even while there is no frame or the frame has no
    // status bar.
    m_status = text;
    if (wxFrame* f = m_frame->frame)
        if (f->GetStatusBar())
            f->SetStatusText(VtnWxText::ToWx(text), 0);
}

std::string VtnUiWxBackend::GetStatusText() const
{
    return m_status;
}
