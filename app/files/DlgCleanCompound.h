#pragma once
// DlgCleanCompound: asks what to do when an operation leaves several
// independent pieces: keep them as separate meshes, group them into one
// compound mesh, or delete the small pieces first and group the rest. The
// callers read the members once it has closed; Escape keeps what was loaded.
#include "platform/ui/VtnDialog.h"
#include "scene/document/CIniFile.h"

class DlgCleanCompound : public VtnDialog, public CIniFile {
public:
    enum : int {
        IDD = 259,
        IDC_EXPLODE = 1555,
        IDC_GROUP = 1033,
        IDC_DELETE_LESS = 1574,
        IDC_NB_TRI = 1529,
        IDC_TEXT = 1000,
        IDC_TEXT_AFTER = 1001
    };
    static constexpr int kMaxNbTri = 99999;

    // Loads both settings.
    DlgCleanCompound();

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    // Saves the choice, and the threshold only with choice 2.
    void OnOK() override;

    int m_Compound;  // 0 explode, 1 one compound, 2 drop pieces under m_NbTri triangles, then one compound
    int m_NbTri;

private:
    void EnableThreshold();
};
