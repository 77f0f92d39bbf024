/*
 * Runs the opening, colour handling and shared editing helpers of the component pages, leaving the
 * kind-specific parts to virtual methods. A derived constructor calls Layout and registers its
 * handlers; OnInitDialog later attaches the colour buttons, fills the right column, loads the
 * defaults and ends with AfterOpening. Edits in the right column pass the m_Filling test, change
 * the components directly and invalidate the document.
 */
#include "app/commands/edit/DlgAspectCompPage.h"

#include <cstdio>
#include <cstdlib>

#include "app/commands/edit/DlgAspect.h"
#include "scene/document/DComp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/Preference.h"

DlgAspectCompPage::DlgAspectCompPage(int templateId, std::string caption, DlgAspect* owner)
    : DlgAspectTab(templateId, std::move(caption), owner)
{
}

void DlgAspectCompPage::Layout(const std::function<void()>& addLeft, const std::function<void()>& addRight)
{
    AddLabel(IDC_DEFAULT_CAPTION, "Default parameters");
    AddLabel(IDC_COLOR_CAPTION, "Color");
    AddButton(IDC_DEFAULT_COLOR, "Color", VtnStyleSameRow);
    addLeft();
    AddButton(IDC_TO_DEFAULTS, "<<");
    AddButton(IDC_TO_SELECTION, ">>", VtnStyleSameRow);
    AddLabel(IDC_SELECTION_CAPTION, "Parameters of the current selection");
    AddButton(IDC_SELECTION_COLOR, "Color");
    addRight();
}

bool DlgAspectCompPage::OnInitDialog()
{
    DlgAspectTab::OnInitDialog();
    const bool none = Components().empty();
    // Set before the buttons are attached, and just when all selected components share one colour;
    // otherwise the button keeps its initial colour.
    unsigned long colour = 0;
    if (!none && Common<unsigned long>(
                     [](DComp* c) { return DAspect::ConvertRGB2ColorRef(c->m_Red, c->m_Green, c->m_Blue) & 0xFFFFFF; },
                     colour))
        m_SelectionColor.m_Color = colour;
    auto notify = [this](int message, unsigned long value, int id) {
        if (message == ColorButtonA::WMU_COLOR_SET)
            OnColorSet(id, value);
    };
    m_DefaultColor.SubclassDlgItem(IDC_DEFAULT_COLOR, *this, notify);
    m_SelectionColor.SubclassDlgItem(IDC_SELECTION_COLOR, *this, notify,
                                     [this] { ApplySelectionColor(m_SelectionColor.GetColor()); });
    OnClicked(IDC_TO_SELECTION, [this] {
        m_SelectionColor.SetColor(m_DefaultColor.GetColor());
        CopyToSelection();
    });
    OnClicked(IDC_TO_DEFAULTS, [this] {
        m_DefaultColor.SetColor(m_SelectionColor.GetColor());
        CopyToDefaults();
    });
    if (none) {
        for (int id : RightControls())
            ShowItem(id, false);
        for (int id : {int(IDC_SELECTION_COLOR), int(IDC_TO_DEFAULTS), int(IDC_TO_SELECTION)})
            ShowItem(id, false);
    } else {
        // FillSelection runs just for a non-empty selection, which lets a page divide by the
        // component count. The flag keeps its control writes from being applied as if the user had
        // typed them.
        m_Filling = true;
        FillSelection();
        m_Filling = false;
    }
    // Comes after the fill, so an exchange done by the page here already sees members that
    // FillSelection set, such as the mesh slider position.
    SetFromPreference(PrefGlobal);
    AfterOpening();
    return true;
}

void DlgAspectCompPage::OnColorSet(int id, unsigned long colour)
{
    if (id == IDC_SELECTION_COLOR)
        ApplySelectionColor(colour);
}

void DlgAspectCompPage::ApplySelectionColor(unsigned long colour)
{
    if ((colour & 0xFF000000ul) == 0)
        for (DComp* c : Components())
            c->SetColors(colour);
    Repaint();
}

// The flag is tested when the text changes, not at registration, so one handler serves both the
// opening and later edits.
void DlgAspectCompPage::OnValueChanged(int id, std::function<void()> apply)
{
    OnChanged(id, [this, apply = std::move(apply)] {
        if (!m_Filling)
            apply();
    });
}

// Text that does not parse reads as 0 and so becomes 1, as does 0.4. With applied given, typing
// "2" and then "2.0" writes the components once; with null, each call writes and repaints.
void DlgAspectCompPage::ApplyLineWidth(int id, double* applied)
{
    double width = ReadDouble(GetItemText(id));
    if (width < 1.0)
        width = 1.0;
    if (applied) {
        if (width == *applied)
            return;
        *applied = width;
    }
    for (DComp* c : Components())
        c->m_LineWidth = float(width);
    Repaint();
}

void DlgAspectCompPage::Repaint()
{
    if (m_Owner && m_Owner->Document())
        m_Owner->Document()->Invalidate(0);
}

long DlgAspectCompPage::ReadLong(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

double DlgAspectCompPage::ReadDouble(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// The format must take exactly one double; a result longer than 63 characters is cut to fit the
// buffer.
std::string DlgAspectCompPage::Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}
