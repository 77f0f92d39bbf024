#pragma once
// DlgProperties: the "Properties" report, a read-only text and "&Close".
// Commands fill its text line by line and either run it modally (the
// caller owns it) or open it modeless on the heap, where it lives as one
// of the document's running commands: closing it, or the document window
// stopping its commands, deletes it.
#include <string>

#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdNonMod.h"

class WndChild;

class DlgProperties : public VtnDialog, public CmdNonMod {
public:
    enum : int { IDD = 213, IDC_TEXT = 222 };

    // The document window's document is the one it runs for; null (or a
    // window without a document) registers nothing.
    explicit DlgProperties(WndChild* owner);
    ~DlgProperties() override;

    // A modal run; the dialog stays the caller's.
    int DoModal();
    // A modeless window, shown normally; the dialog owns itself from here.
    bool CreateModeless();
    // The commands' listing (33024, 32822) in a new modeless window.
    static DlgProperties* Open(WndChild& owner, const std::u16string& report);

    void StopCommand() override;

    std::u16string text;
    int modal = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnWindowDestroyed() override;

private:
    void Close();
};
