#pragma once
// DlgInterfaceChoice: classic menus and toolbars, or the ribbon. Clicking
// either choice ends the dialog at once. At first start (mode 0) the caller
// turns the choice into a look; from the colours dialog (mode 1) a choice of
// the other family applies that look (which asks to restart).
#include <functional>

#include "platform/ui/VtnDialog.h"

class DlgInterfaceChoice : public VtnDialog {
public:
    enum : int { IDD = 845, IDC_CLASSICAL = 269, IDC_MODERN = 270 };
    // The picture above each choice and its bitmap.
    enum : int { IDC_PICTURE_CLASSICAL = 1002, IDC_PICTURE_MODERN = 1003, IDB_CLASSICAL = 900, IDB_MODERN = 899 };

    // currentLook: the look in use (0 at first start).
    DlgInterfaceChoice(int mode, unsigned currentLook);
    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;

    // The look a choice stands for: 213 classical, 216 modern.
    static unsigned LookOf(int choice) { return choice == 0 ? 213 : 216; }

    int m_Choice;
    int m_Mode;
    // Mode 1: applies a look of the other family.
    std::function<void(unsigned look)> m_ApplyLook;

private:
    void OnChoice();
    unsigned m_CurrentLook;
};
