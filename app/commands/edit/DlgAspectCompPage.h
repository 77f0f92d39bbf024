#pragma once
// DlgAspectCompPage: the family of the component pages of the aspect dialog.
// The left column holds the defaults that new components of the kind get
// (preferences, stored at OK), the right column the values the selected
// components of the kind share, applied to them at once. 1341 copies the
// left column into the right one (and applies it), 1709 the right one into
// the left. With none of the kind selected the right column is hidden.
#include <functional>
#include <string>
#include <vector>

#include "app/commands/edit/DlgAspectTab.h"
#include "core/runtime/TableSimple.h"
#include "scene/annotation/ColorButtonA.h"

class DComp;

class DlgAspectCompPage : public DlgAspectTab {
public:
    enum : int {
        IDC_DEFAULT_COLOR = 1339,
        IDC_SELECTION_COLOR = 1340,
        IDC_TO_DEFAULTS = 1709,
        IDC_TO_SELECTION = 1341,
        IDC_DEFAULT_CAPTION = 1725,
        IDC_SELECTION_CAPTION = 1726,
        IDC_COLOR_CAPTION = 1727
    };

    DlgAspectCompPage(int templateId, std::string caption, DlgAspect* owner);

    // The selected components of the page's kind.
    virtual std::vector<DComp*> Components() const = 0;

    // Gives every component of the kind the colour (a colour with its top
    // byte set changes nothing), then repaints.
    void ApplySelectionColor(unsigned long colour);

    ColorButtonA m_DefaultColor;
    ColorButtonA m_SelectionColor;

protected:
    // Control list: captions, the default colour, the left controls (added
    // by addLeft), the copy buttons, the selection colour, the right ones.
    void Layout(const std::function<void()>& addLeft, const std::function<void()>& addRight);
    bool OnInitDialog() override;

    // The right-column controls hidden when nothing of the kind is selected
    // (besides 1340 and the copy buttons).
    virtual std::vector<int> RightControls() const = 0;
    // Fills the right column from the values the components share.
    virtual void FillSelection() = 0;
    // Copy buttons; the colour is copied by the base.
    virtual void CopyToSelection() {}
    virtual void CopyToDefaults() {}
    // After the default fill: bring controls and members into agreement.
    virtual void AfterOpening() {}
    // The 2028 of the page's colour buttons reaches the page here.
    virtual void OnColorSet(int id, unsigned long colour);

    void Repaint();
    // A right-column edit applies its value when its text changes, except
    // while the page fills its controls at the opening.
    void OnValueChanged(int id, std::function<void()> apply);
    // The width typed into edit id (below 1 becomes 1) for every component,
    // unless it is the width applied last (when applied is given).
    void ApplyLineWidth(int id, double* applied);
    // The value every component shares, through get; false when they differ.
    template <class T, class Get>
    bool Common(Get get, T& value) const
    {
        bool first = true;
        for (DComp* c : Components()) {
            const T v = get(c);
            if (first) {
                value = v;
                first = false;
            } else if (!(v == value)) {
                return false;
            }
        }
        return !first;
    }

    template <class T>
    static std::vector<DComp*> ToVector(const TableSimpleOf<T>& table)
    {
        std::vector<DComp*> out;
        for (unsigned long i = 0; i < table.m_Count; ++i)
            out.push_back(table[i]);
        return out;
    }

    // Texts read as numbers: what does not parse reads as 0.
    static long ReadLong(const std::string& text);
    static double ReadDouble(const std::string& text);
    static std::string Format(const char* format, double value);

private:
    bool m_Filling = false;
};
