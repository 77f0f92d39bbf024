#pragma once
// DlgLanguage: the language of the interface (English built in; the others
// are resource sets). The code is the radio index, 0 to 5.
#include "platform/ui/VtnDialog.h"

class DlgLanguage : public VtnDialog {
public:
    enum : int { IDD = 268, IDC_ENGLISH = 268 };

    DlgLanguage();
    void DoDataExchange(VtnDataExchange& dx) override;

    int m_Selected;
    int m_AtOpening;
};
