#pragma once
// DlgAspectMesh: the Mesh page (default colour, dynamic triangle budget and
// representation; the colour, representation and transparency of the
// selected meshes). The representation lists are indexed by the
// representation number, so the textured entry comes before the inspection
// one.
#include "app/commands/edit/DlgAspectCompPage.h"

class DlgAspectMesh : public DlgAspectCompPage {
public:
    enum : int {
        IDD = 424,
        IDC_DEFAULT_NB_TRI = 1243,
        IDC_DEFAULT_REPRESENTATION = 1711,
        IDC_REPRESENTATION = 1712,
        IDC_TRANSPARENCY_EDIT = 1720,
        IDC_TRANSPARENCY = 1740,
        IDC_TRANSPARENCY_TEXT = 1741,
        IDC_TRANSPARENCY_LABEL = 1742
    };

    explicit DlgAspectMesh(DlgAspect* owner);

    std::vector<DComp*> Components() const override;
    void SetFromPreference(const Preference& preference) override;
    void StorePreferences(Preference& preference) override;
    void DoDataExchange(VtnDataExchange& dx) override;

    // Slider position for an average opacity, and the opacity a position
    // gives (255 at 0, 229 at 1, 25 at 81).
    static int SliderPosition(double averageOpacity);
    static int OpacityAt(int position);

    int m_DefaultNbTri = 0;
    int m_DefaultRepresentation = 0;
    int m_Slider = 0;

private:
    std::vector<int> RightControls() const override
    {
        return {IDC_REPRESENTATION, IDC_TRANSPARENCY_EDIT, IDC_TRANSPARENCY, IDC_TRANSPARENCY_LABEL};
    }
    void FillSelection() override;
    void AfterOpening() override;
    void CopyToSelection() override;
    void CopyToDefaults() override;
    void ApplyRepresentation();
    void ApplyTransparency();
};
