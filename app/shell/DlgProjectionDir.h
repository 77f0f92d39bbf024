#pragma once
// DlgProjectionDir: the direction of a projection and what becomes of the
// original object, both remembered in the settings; "Do not change original
// object" is never remembered, so the next run offers the earlier action.
#include "platform/ui/VtnDialog.h"
#include "scene/document/CIniFile.h"

class DlgProjectionDir : public VtnDialog, public CIniFile {
public:
    enum : int { IDD = 350, IDC_DIRECTION = 225, IDC_ORIGINAL_ACTION = 2058 };

    DlgProjectionDir();
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    int m_Direction;
    int m_OriginalObjAction;
};
