#pragma once
// DlgBestShapeInputs: the input controls the plane, cylinder, circle and
// sphere pages of the best shape dialog share: a radius that may be forced,
// and the centre (the plane's point) and axis (the plane's normal) inputs
// with their previews. Every change fits again while the page is the shown
// one; with one shape per entity, values that are not forced are hidden.
// Values are in the active system.
#include <string>
#include <vector>

#include "app/commands/alignment/DlgBestShapeTab.h"
#include "app/commands/alignment/DlgShapeInputs.h"

class DCloud;

class DlgBestShapeInputs : public DlgShapeInputs, public DlgBestShapeTab {
public:
    enum : int {
        IDC_FORCE_RADIUS = 1141,
        IDC_RADIUS = 1142,
        IDC_DIAMETER = 1143,
        IDC_RADIUS_LABEL = 1563,
        IDC_DIAMETER_LABEL = 1564
    };

    struct Layout : DlgShapeInputs::Layout {
        bool radius = true;
        const char* forceRadius = "Force radius / diameter";
    };

    DlgBestShapeInputs(int templateId, const std::string& caption, DlgBestShape* host);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;

    void OnForceRadius();
    void OnRadiusChange();
    void OnDiameterChange();
    void UseSeveralShapes() override;
    void UseOneShape() override;
    void OnPageShown() override;
    void OnPageHidden() override;

    // Fits again when the page is the shown one.
    void Refit();

    int m_ForceRadius = 0;
    double m_Radius = 0.0;
    double m_Diameter = 0.0;
    double m_FitRadius = 0.0;

protected:
    void DeclareInputs(const Layout& layout);
    void Recompute() override { Refit(); }
    void OnCentreForced() override;
    void OnCentreUnforced(bool wasForced) override;
    void OnAxisModeApplied() override;
    double Shown(double value) const override;
    double LengthWithoutView() const override;
    // The radius to fit with from a typed radius (the circle page weighs
    // the probe in).
    virtual double FitRadiusFor(double typed) { return typed; }
    // A forced radius switched on (the cylinder page drops compensation).
    virtual void OnRadiusForced() {}
    // A label row of the kind with the measured value.
    static void AddRow(DlgGenericLabel* label, int kind, double value);
    // The fit's failure: text 267 in the host's status.
    void FitFailed(int* error);
    // Text 268 in the host's status.
    void FitDone(unsigned long points, double worst, double deviation);
    // The host's preview clouds renamed (kept, eliminated).
    static void NameClouds(DCloud* kept, DCloud* eliminated, const char16_t* keptName, const char16_t* eliminatedName);
    bool SetRadiusTyped(double radius, int otherId, double otherValue);
    // Entry i of a per-shape table set (the table grown to hold it).
    template <class T>
    static void Store(std::vector<T>& table, size_t i, const T& value)
    {
        if (table.size() <= i)
            table.resize(i + 1);
        table[i] = value;
    }

    // Shape i kept with its label anchor (world); m_Count covers it.
    void Keep(size_t i, const GPointDouble& anchor)
    {
        Store(m_Anchors, i, anchor);
        if (m_Count < i + 1)
            m_Count = static_cast<unsigned>(i + 1);
    }

    bool m_HasRadius = true;

private:
    void ShowValueBoxes(const int* ids, int count, bool show);
};
