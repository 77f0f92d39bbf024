#pragma once
// DlgPointBlocSwitch: a measurement block with a switch that shows or hides
// one of the point dialog's previews in the views: the local circle
// ("Show circle") or the two distance lines ("Show distance", with a
// picture shown while on; no switch when the dialog has no distance lines).
// Switch and expansion persist in the block's settings section.
#include <string>

#include "scene/annotation/DlgPointBloc.h"
#include "scene/document/CIniFile.h"

class VTNDCOMP_API DlgPointBlocSwitch : public DlgPointBloc, public CIniFile {
public:
    enum Kind { LocCir, DistPtPt };

    DlgPointBlocSwitch(DlgPoint* owner, const std::u16string& title, const std::u16string& detail, Kind kind);

    int OnCommand(int id, int code) override;
    void GetDetailOrigin(int* xy) override;

    const Kind m_Kind;
    int m_SwitchId = 0, m_LabelId = 0, m_PictureId = 0;
    int m_ShowBut = 0;

protected:
    void ShowExtras(bool show) override;
    void SaveExpand(int mode) override;

private:
    // Shows or hides the owner's preview as the switch says.
    void ApplySwitch();
};
