#pragma once
// DlgCleanVivid: the reading options of a VIVID camera data file: whether
// and how to cut the irregular data on the scan boundaries, and whether to
// drop small pieces. The mesh import reads the members whatever button
// closed it.
#include "platform/ui/VtnDialog.h"
#include "scene/document/CIniFile.h"

class DlgCleanVivid : public VtnDialog, public CIniFile {
public:
    enum : int {
        IDD = 261,
        IDC_GROUP_CUT = 1000,
        IDC_CUT_NO = 268,
        IDC_CUT_YES = 1033,
        IDC_CUT_5 = 1058,
        IDC_CUT_10 = 1059,
        IDC_CUT_15 = 1060,
        IDC_CUT_20 = 1061,
        IDC_DELETE_LESS = 1574,
        IDC_NB_TRI = 1529,
        IDC_TEXT_AFTER = 1001
    };

    // Loads the three settings.
    DlgCleanVivid();

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    // Saves the choices; the threshold only when small pieces are dropped.
    void OnOK() override;

    int m_DeleteLess;
    int m_NbTri;
    int m_CutData;  // 0 no cut, 1 cut boundaries, 2 to 5 within 5, 10, 15 or 20 degrees of the view vector
};
