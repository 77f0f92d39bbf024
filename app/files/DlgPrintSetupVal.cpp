/*
 * Runs the Print Setup dialog for value reports, from building its controls to loading and storing
 * its settings. The constructor loads the stored settings, so the members hold values before a
 * window exists. Choosing a template runs a fixed chain: RefillList settles the choice and the
 * combo, LoadTemplate reads its text and placeholders, CollectPlaceholders merges the lists in use
 * and BuildRows shows them for editing. Template choices and file lists are stored per
 * orientation, so their keys depend on m_Orientation at the time of the call. OK writes the
 * settings, while Cancel puts back the members captured in OnInitDialog.
 */
#include "app/files/DlgPrintSetupVal.h"

#include <cstdio>
#include <cstdlib>

#include "app/files/HtmlTemplate.h"
#include "app/shell/DlgSettings.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnCommitFile.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnFileDialog.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdText.h"
#include "scene/document/CIniFile.h"

namespace {

// The ids follow a pattern that NoneName and DefaultName compute from the Template value: 399 + 2
// * which for none and 400 + 2 * which for the built-in template, so Footer1 (2) gives 403 and
// 404. A changed id or a reordered Template enum would mismatch the names.
const CmdTextEntry kTexts[] = {
    {395, "Html template selection"},
    {396, "HTML file (*.htm,*.html)|*.htm;*.html||"},
    {399, "No header"},
    {400, "Default 3DVortana Application first page header"},
    {401, "No header on next pages (2 to N)"},
    {402, "Default 3DVortana Application next pages header"},
    {403, "No footer"},
    {404, "Default 3DVortana Application first page footer"},
    {405, "No footer on next pages (2 to N)"},
    {406, "Default 3DVortana Application next pages footer"},
    {407, "Default font"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

constexpr unsigned long kProfile = CIniFile::SaveProfile | CIniFile::LoadProfile;

// This table and the three below are indexed by Template and must keep the order Header1, Header2,
// Footer1, Footer2. The control ids are not consecutive (1368, 1191, 1190, 1192), so they cannot
// be computed from the index.
const int kCombo[DlgPrintSetupVal::TemplateCount] = {DlgPrintSetupVal::IDC_HEADER1, DlgPrintSetupVal::IDC_HEADER2,
                                                     DlgPrintSetupVal::IDC_FOOTER1, DlgPrintSetupVal::IDC_FOOTER2};
const int kBrowse[DlgPrintSetupVal::TemplateCount] = {
    DlgPrintSetupVal::IDC_BROWSE_HEADER1, DlgPrintSetupVal::IDC_BROWSE_HEADER2, DlgPrintSetupVal::IDC_BROWSE_FOOTER1,
    DlgPrintSetupVal::IDC_BROWSE_FOOTER2};
// Stems of the setting keys; KeyWord adds the orientation. Changing one makes the entries already
// stored under it unreachable.
const char* const kKeyWords[DlgPrintSetupVal::TemplateCount] = {"Header1", "Header2", "Footer1", "Footer2"};
const char* const kResources[DlgPrintSetupVal::TemplateCount] = {"Header1.htm", "Header2.htm", "Footer1.htm",
                                                                 "Footer2.htm"};
// The position is what m_FontNb stores and the row it selects in the font combo. Reordering would
// give stored settings another font. Row 0 of the combo takes its text from id 407 instead of this
// table.
const char* const kFonts[7] = {"",
                               "Arial, Helvetica, sans-serif",
                               "Times New Roman, Times, serif",
                               "Courier New, Courier, mono",
                               "Georgia, Times New Roman, Times, serif",
                               "Verdana, Arial, Helvetica, sans-serif",
                               "Geneva, Arial, Helvetica, sans-serif"};
const char* const kPapers[4] = {"A4", "Letter", "A3", "Legal"};

CIniFile Settings() { return CIniFile{VtnString(u"DlgPrintSetupVal")}; }

std::string LoadText(CIniFile& ini, const std::string& key, const std::string& def)
{
    // m_Wide may be null, so a literal takes its place before the default is handed to Load.
    // SaveText guards its value the same way.
    const VtnString d = VtnString::FromUtf8(def.c_str());
    return ini.Load(VtnString::FromUtf8(key.c_str()), d.m_Wide ? d.m_Wide : u"", kProfile).ToUtf8();
}

void SaveText(CIniFile& ini, const std::string& key, const std::string& value)
{
    const VtnString v = VtnString::FromUtf8(value.c_str());
    ini.Save(VtnString::FromUtf8(key.c_str()), v.m_Wide ? v.m_Wide : u"", kProfile);
}

int LoadInt(CIniFile& ini, const char* key, int def)
{
    // Load is also called with float and text defaults, and the type of the default selects the
    // form; the cast asks for the integer one.
    return static_cast<int>(ini.Load(VtnString::FromUtf8(key), static_cast<long>(def), kProfile));
}

// Tells whether a file can be opened for reading at this moment by opening and closing it. An
// empty path is answered with false without touching the disk.
bool Opens(const std::string& path)
{
    FILE* f = path.empty() ? nullptr : VtnOpenBinaryStream(path, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

}  // namespace

std::string DlgPrintSetupVal::DefaultName(int which) { return Text(400 + 2 * which); }
std::string DlgPrintSetupVal::NoneName(int which) { return Text(399 + 2 * which); }
// Checks the index before using the table: 1 to 6 are looked up, and 0, negatives or 7 and above
// take the fallback.
std::string DlgPrintSetupVal::FontFamily(int index) { return index >= 1 && index < 7 ? kFonts[index] : ""; }

DlgPrintSetupVal::DlgPrintSetupVal() : VtnDialog(IDD, "Print Setup")
{
    TemplateSize(285, 292);
    AddGroupBox(9101, "Paper");
    AddLabel(9102, "Size:", 0, 9101);
    AddComboBox(IDC_PAPER_SIZE, VtnStyleDropDownList | VtnStyleSameRow, 9101).Extent(110);
    AddLabel(9103, "Source:", 0, 9101);
    AddComboBox(IDC_PAPER_SOURCE, VtnStyleDropDownList | VtnStyleSameRow, 9101).Extent(110);
    AddGroupBox(9104, "Orientation", VtnStyleSameRow);
    // The radio with VtnStyleGroup starts a group, and a button's place in it is the value
    // DoDataExchange moves: Portrait 0, Landscape 1. The unit radios work alike, Millimeters 0 and
    // Inches 1, so their order must stay.
    AddRadio(IDC_PORTRAIT, "Portrait", VtnStyleGroup, 9104);
    AddRadio(IDC_LANDSCAPE, "Landscape", 0, 9104);
    AddGroupBox(9105, "Margins");
    AddLabel(9106, "Left", 0, 9105);
    AddEdit(IDC_MARGIN_LEFT, VtnStyleSameRow, 9105).Extent(30);
    AddLabel(9107, "Right", VtnStyleSameRow, 9105);
    AddEdit(IDC_MARGIN_RIGHT, VtnStyleSameRow, 9105).Extent(30);
    AddLabel(9108, "Top", 0, 9105);
    AddEdit(IDC_MARGIN_TOP, VtnStyleSameRow, 9105).Extent(30);
    AddLabel(9109, "Bottom", VtnStyleSameRow, 9105);
    AddEdit(IDC_MARGIN_BOTTOM, VtnStyleSameRow, 9105).Extent(30);
    AddRadio(IDC_MILLIMETERS, "Millimeters", VtnStyleGroup, 9105);
    AddRadio(IDC_INCHES, "Inches", VtnStyleSameRow, 9105);
    AddLabel(9110, "Text height:");
    AddEdit(IDC_TEXT_HEIGHT, VtnStyleReadOnly | VtnStyleSameRow).Extent(20);
    AddSpin(IDC_TEXT_SPIN, VtnStyleSameRow);
    AddLabel(9111, "Font:", VtnStyleSameRow);
    AddComboBox(IDC_FONT, VtnStyleDropDownList | VtnStyleSameRow).Extent(130);
    AddCheckBox(IDC_GRID_LINES, "Print gridlines");
    AddCheckBox(IDC_BACKGROUND, "Print color background, images and frames", VtnStyleSameRow);
    AddGroupBox(9112, "Header");
    AddLabel(IDC_HEADER1_LABEL, "First page", 0, 9112);
    AddComboBox(IDC_HEADER1, VtnStyleDropDownList | VtnStyleSameRow | VtnStyleGrow, 9112).Extent(190);
    AddButton(IDC_BROWSE_HEADER1, "...", VtnStyleSameRow, 9112);
    AddLabel(IDC_HEADER2_LABEL, "Next pages", 0, 9112);
    AddComboBox(IDC_HEADER2, VtnStyleDropDownList | VtnStyleSameRow | VtnStyleGrow, 9112).Extent(190);
    AddButton(IDC_BROWSE_HEADER2, "...", VtnStyleSameRow, 9112);
    AddGroupBox(9113, "Footer");
    AddLabel(IDC_FOOTER1_LABEL, "First page", 0, 9113);
    AddComboBox(IDC_FOOTER1, VtnStyleDropDownList | VtnStyleSameRow | VtnStyleGrow, 9113).Extent(190);
    AddButton(IDC_BROWSE_FOOTER1, "...", VtnStyleSameRow, 9113);
    AddLabel(IDC_FOOTER2_LABEL, "Next pages", 0, 9113);
    AddComboBox(IDC_FOOTER2, VtnStyleDropDownList | VtnStyleSameRow | VtnStyleGrow, 9113).Extent(190);
    AddButton(IDC_BROWSE_FOOTER2, "...", VtnStyleSameRow, 9113);
    AddGroupBox(IDC_PLACEHOLDER_GROUP, "Strings to replace in header and footer");
    // Each row takes two consecutive ids, name then value: row 0 has 5400 and 5401, row 7 has 5414
    // and 5415. All rows are created hidden, and BuildRows shows as many as there are
    // placeholders.
    for (int r = 0; r < kRows; ++r) {
        AddEdit(IDC_ROW_NAME + 2 * r, VtnStyleReadOnly | VtnStyleHidden, IDC_PLACEHOLDER_GROUP).Extent(120);
        AddEdit(IDC_ROW_VALUE + 2 * r, VtnStyleHidden | VtnStyleSameRow | VtnStyleGrow, IDC_PLACEHOLDER_GROUP)
            .Extent(140);
    }
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);

    for (int t = 0; t < TemplateCount; ++t) {
        // t is captured by value because the loop variable is gone when the handler runs. this is
        // captured too, so the handlers are tied to this object's address.
        OnClicked(kBrowse[t], [this, t] { OnBrowse(t); });
        OnSelChange(kCombo[t], [this, t] { OnTemplateChange(t); });
    }
    OnClicked(IDC_MILLIMETERS, [this] { OnUnitChange(); });
    OnClicked(IDC_INCHES, [this] { OnUnitChange(); });
    OnClicked(IDC_PORTRAIT, [this] { OnOrientationChange(0); });
    OnClicked(IDC_LANDSCAPE, [this] { OnOrientationChange(1); });
    OnScroll(IDC_TEXT_SPIN, [this] {
        // The spin stands at 0 between steps: its position is the step.
        const int pos = GetPos(IDC_TEXT_SPIN);
        SetPos(IDC_TEXT_SPIN, 0);
        // The sign is turned because OnTextSizeStep subtracts its delta: position +1 becomes delta
        // -1 and the height grows by 1. Position 0 is no step; it also covers a scroll event
        // raised by the reset above.
        if (pos != 0)
            OnTextSizeStep(-pos);
    });
    LoadSettings();
}

// Builds the key stem for the current orientation, such as "Header1Ver" in portrait and
// "Header1Hor" in landscape. The choice is stored under the stem plus "File", the list length
// under "NbFile" and the entries under "File0", "File1" and so on.
std::string DlgPrintSetupVal::KeyWord(int which) const
{
    return std::string(kKeyWords[which]) + (m_Orientation == 1 ? "Hor" : "Ver");
}

void DlgPrintSetupVal::LoadSettings()
{
    CIniFile ini = Settings();
    // Read first, because the KeyWord calls at the end of this method depend on it. A stored value
    // other than 1 becomes 0, which keeps the orientation and the unit valid as radio positions.
    m_Orientation = LoadInt(ini, "m_Orientation", 0) == 1 ? 1 : 0;
    m_Unit = LoadInt(ini, "m_Unit", 0) == 1 ? 1 : 0;
    m_MarginBottom = static_cast<float>(ini.Load(VtnString(u"m_MarginBottom"), 6.0f, kProfile));
    m_MarginLeft = static_cast<float>(ini.Load(VtnString(u"m_MarginLeft"), 6.0f, kProfile));
    m_MarginRight = static_cast<float>(ini.Load(VtnString(u"m_MarginRight"), 6.0f, kProfile));
    m_MarginTop = static_cast<float>(ini.Load(VtnString(u"m_MarginTop"), 6.0f, kProfile));
    m_TextHeigth = LoadInt(ini, "m_TextHeigth", 1);
    // An out-of-range stored size falls back to 1 instead of the nearest limit, so 9 gives 1 and
    // not 7. The font number below is treated likewise, with 5 as its fallback and 0 to 6 as its
    // range.
    if (m_TextHeigth < 1 || m_TextHeigth > 7)
        m_TextHeigth = 1;
    m_FontNb = LoadInt(ini, "m_FontNb", 5);
    if (m_FontNb < 0 || m_FontNb > 6)
        m_FontNb = 5;
    m_FontName = LoadText(ini, "m_FontName", kFonts[5]);
    m_GridLines = LoadInt(ini, "m_GridLines", 1);
    for (int t = 0; t < TemplateCount; ++t)
        m_Template[t] = LoadText(ini, KeyWord(t) + "File", kDefault);
}

// Stores the list of one template under the current orientation. With a window it first takes the
// choice from the combo into m_Template; the choice itself is written by SaveSettings.
void DlgPrintSetupVal::SaveTemplateList(int which)
{
    CIniFile ini = Settings();
    const std::string key = KeyWord(which);
    if (IsWindow()) {
        const std::string text = GetItemText(kCombo[which]);
        // The combo shows display names, while m_Template must hold the constants kDefault and
        // kNoTemplate, which the other methods compare against. Other text is a file path and is
        // kept as it is.
        m_Template[which] = text == DefaultName(which) ? kDefault : text == NoneName(which) ? kNoTemplate : text;
    }
    // RefillList reads no further than this count, so keys left behind by an earlier, longer list
    // are not loaded.
    ini.Save(VtnString::FromUtf8((key + "NbFile").c_str()), static_cast<int>(m_List[which].size()), kProfile);
    for (size_t i = 0; i < m_List[which].size(); ++i)
        SaveText(ini, key + "File" + std::to_string(i), m_List[which][i]);
}

void DlgPrintSetupVal::SaveSettings()
{
    CIniFile ini = Settings();
    ini.Save(VtnString(u"m_Orientation"), m_Orientation, kProfile);
    ini.Save(VtnString(u"m_MarginBottom"), m_MarginBottom, kProfile);
    ini.Save(VtnString(u"m_MarginLeft"), m_MarginLeft, kProfile);
    ini.Save(VtnString(u"m_MarginRight"), m_MarginRight, kProfile);
    ini.Save(VtnString(u"m_MarginTop"), m_MarginTop, kProfile);
    ini.Save(VtnString(u"m_Unit"), m_Unit, kProfile);
    ini.Save(VtnString(u"m_TextHeigth"), m_TextHeigth, kProfile);
    ini.Save(VtnString(u"m_FontNb"), m_FontNb, kProfile);
    SaveText(ini, "m_FontName", m_FontName);
    ini.Save(VtnString(u"m_GridLines"), m_GridLines, kProfile);
    for (int t = 0; t < TemplateCount; ++t)
        SaveText(ini, KeyWord(t) + "File", m_Template[t]);
}

// Rebuilds the file list of one template and its combo. With first set, the list is read again
// from the settings, for the opening of the dialog or a new orientation; otherwise the list in
// memory is kept and the new choice is merged into it.
void DlgPrintSetupVal::RefillList(int which, bool first)
{
    const std::string shownDefault = DefaultName(which), shownNone = NoneName(which);
    if (first) {
        CIniFile ini = Settings();
        const std::string key = KeyWord(which);
        m_List[which].clear();
        const int n = LoadInt(ini, (key + "NbFile").c_str(), 0);
        // The cap of 64 limits the work when the stored count is damaged or huge; a negative count
        // reads nothing.
        for (int i = 0; i < n && i < 64; ++i)
            m_List[which].push_back(LoadText(ini, key + "File" + std::to_string(i), ""));
    }
    // A reference, so the mapping below changes m_Template itself. OnTemplateChange stores the
    // display name of the row, and this is where it turns into the constant that LoadTemplate
    // expects.
    std::string& chosen = m_Template[which];
    if (chosen == shownDefault)
        chosen = kDefault;
    else if (chosen == shownNone)
        chosen = kNoTemplate;
    std::vector<std::string>& list = m_List[which];
    // A chosen file goes to the front, so the list runs from the latest choice to older ones. The
    // built-in template and none are not files and stay out of the list.
    if (!chosen.empty() && chosen != kDefault && chosen != kNoTemplate)
        list.insert(list.begin(), chosen);
    std::vector<std::string> kept;
    for (size_t i = 0; i < list.size(); ++i) {
        // Drops the older copy of the file just put in front: with b chosen, the list a, b becomes
        // b, a, b and then b, a. Index 0 is exempt, or the choice itself would vanish.
        const bool repeated = i != 0 && list[i] == chosen;
        // The limit counts positions before filtering, so indexes 0 to 10 are considered and at
        // most 11 files remain. Files that no longer open are dropped too, and the next
        // SaveTemplateList stores the shortened list.
        if (!repeated && i <= 10 && Opens(list[i]))
            kept.push_back(list[i]);
    }
    list = kept;
    if (!IsWindow())
        return;
    const int combo = kCombo[which];
    ResetContent(combo);
    for (const std::string& entry : list)
        AddString(combo, entry);
    AddString(combo, shownDefault);
    AddString(combo, shownNone);
    int selected = -1;
    for (size_t i = 0; i < list.size() && selected < 0; ++i)
        if (list[i] == chosen)
            selected = static_cast<int>(i);
    // The two fixed entries were added after the files, built-in first. With 3 files they are rows
    // 3 and 4, so the AddString order and this arithmetic must change together.
    if (selected < 0 && chosen == kDefault)
        selected = static_cast<int>(list.size());
    if (selected < 0 && chosen == kNoTemplate)
        selected = static_cast<int>(list.size()) + 1;
    SetCurSel(combo, selected);
}

// Shows or hides the next-page controls along with the first-page label when a first-page template
// changes. For Header2 and Footer2 it does nothing, since no other controls depend on them.
void DlgPrintSetupVal::ShowNextControls(int which, bool show)
{
    if (!IsWindow())
        return;
    if (which == Header1)
        for (int id : {int(IDC_HEADER1_LABEL), int(IDC_HEADER2_LABEL), int(IDC_BROWSE_HEADER2), int(IDC_HEADER2)})
            ShowItem(id, show);
    else if (which == Footer1)
        for (int id : {int(IDC_FOOTER1_LABEL), int(IDC_FOOTER2_LABEL), int(IDC_BROWSE_FOOTER2), int(IDC_FOOTER2)})
            ShowItem(id, show);
}

int DlgPrintSetupVal::LoadTemplate(int which)
{
    // Cleared before any return, so that CollectPlaceholders cannot pick up names from the
    // previous template.
    m_TemplatePlaceholders[which].clear();
    std::string& chosen = m_Template[which];
    if (chosen == kNoTemplate) {
        m_TemplateText[which].clear();
        ShowNextControls(which, false);
        return 0;
    }
    ShowNextControls(which, true);
    if (chosen != kDefault && Opens(chosen))
        return ReadHtmlTemplate(chosen, m_TemplateText[which], &m_TemplatePlaceholders[which]);
    // Reached for the built-in choice, for an empty choice and for a file that does not open. The
    // last two are changed to kDefault in m_Template, and a later SaveSettings stores that.
    chosen = kDefault;
    // If the temporary folder or the extraction fails, the text stays empty and 1 is returned. For
    // a first-page template, CollectPlaceholders then leaves out the next-page one as well.
    m_TemplateText[which].clear();
    const std::string tmp = DlgSettings::GetTmpDirectory().ToUtf8();
    if (tmp.empty())
        return 1;
    // One file name serves all four templates because each is extracted, read and removed before
    // the next call begins. Two overlapping calls would overwrite each other's file.
    const std::string path = tmp + "/3DVortanaTemplate.htm";
    if (ExtractResourceToFile(kResources[which], kResourceHtml, std::string(kResources[which]) + " template resource",
                              path) != 0)
        return 1;
    const int result = ReadHtmlTemplate(path, m_TemplateText[which], &m_TemplatePlaceholders[which]);
    std::remove(path.c_str());
    return result;
}

std::string DlgPrintSetupVal::GetFolder(int which) const
{
    const std::string& chosen = m_Template[which];
    if (chosen.empty() || chosen == kDefault || chosen == kNoTemplate)
        return {};
    // Accepts both separators and leaves the last one out: "reports/a.htm" gives "reports". A bare
    // file name has no folder and gives an empty result.
    const size_t slash = chosen.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : chosen.substr(0, slash);
}

void DlgPrintSetupVal::CollectPlaceholders()
{
    // Starts over from Header1 and adds the others in Template order. A next-page template counts
    // only if the first-page text of its pair is not empty, matching the controls that
    // LoadTemplate hides when the first page has none.
    m_Placeholders = m_TemplatePlaceholders[Header1];
    auto add = [this](int t) {
        m_Placeholders.insert(m_Placeholders.end(), m_TemplatePlaceholders[t].begin(), m_TemplatePlaceholders[t].end());
    };
    if (!m_TemplateText[Header1].empty())
        add(Header2);
    add(Footer1);
    if (!m_TemplateText[Footer1].empty())
        add(Footer2);
    // Fills m_Values for the merged names. BuildRows reads both vectors with the same index, so
    // neither may be changed without the other.
    LoadPlaceholderValues(m_Placeholders, m_Values);
}

void DlgPrintSetupVal::BuildRows()
{
    if (!IsWindow())
        return;
    for (int r = 0; r < kRows; ++r) {
        // Rows past the last placeholder are hidden, and placeholders past the eighth have no row.
        const bool used = static_cast<size_t>(r) < m_Placeholders.size();
        ShowItem(IDC_ROW_NAME + 2 * r, used);
        ShowItem(IDC_ROW_VALUE + 2 * r, used);
        if (used) {
            const std::string& name = m_Placeholders[static_cast<size_t>(r)];
            // Cuts two characters from each end of the name for display, so one of 8 characters
            // shows its middle 4. A name shorter than 4 is shown whole, which keeps the length
            // from wrapping below zero.
            SetItemText(IDC_ROW_NAME + 2 * r, name.size() >= 4 ? name.substr(2, name.size() - 4) : name);
            SetItemText(IDC_ROW_VALUE + 2 * r, m_Values[static_cast<size_t>(r)]);
        }
    }
}

void DlgPrintSetupVal::ReadRows()
{
    // Starts from a copy of the current values, so placeholders beyond the 8 rows, or all of them
    // without a window, keep what they had. It must run before CollectPlaceholders replaces the
    // names that the rows belong to.
    std::vector<std::string> edited = m_Values;
    if (IsWindow())
        for (size_t r = 0; r < edited.size() && r < static_cast<size_t>(kRows); ++r)
            edited[r] = GetItemText(IDC_ROW_VALUE + 2 * static_cast<int>(r));
    SavePlaceholderValues(m_Placeholders, m_Values, edited);
}

bool DlgPrintSetupVal::OnInitDialog()
{
    // Taken before a control can change a member. The margins are stored as bottom, left, right,
    // top, and OnCancel reads them back by those positions.
    m_Snapshot = {{m_MarginBottom, m_MarginLeft, m_MarginRight, m_MarginTop}, m_Orientation, m_Unit, m_TextHeigth,
                  m_FontNb, m_GridLines, {m_Template[0], m_Template[1], m_Template[2], m_Template[3]}, m_FontName};
    // The combos are filled before the base class call because DoDataExchange selects by row
    // number, and a row must exist to be selected.
    for (const char* paper : kPapers)
        AddString(IDC_PAPER_SIZE, paper);
    AddString(IDC_PAPER_SOURCE, "Automatic");
    SetCurSel(IDC_PAPER_SOURCE, 0);
    AddString(IDC_FONT, Text(407));
    for (int f = 1; f < 7; ++f)
        AddString(IDC_FONT, kFonts[f]);
    // With the position at 0 and limits of -1 and 1, one scroll event can carry a single step
    // either way.
    SetRange(IDC_TEXT_SPIN, -1, 1);
    SetPos(IDC_TEXT_SPIN, 0);
    VtnDialog::OnInitDialog();
    // The lists come first, because RefillList settles the choice that LoadTemplate then reads.
    // Placeholders can be merged once all four templates are loaded.
    for (int t = 0; t < TemplateCount; ++t)
        RefillList(t, true);
    for (int t = 0; t < TemplateCount; ++t)
        LoadTemplate(t);
    CollectPlaceholders();
    BuildRows();
    return true;
}

void DlgPrintSetupVal::DoDataExchange(VtnDataExchange& dx)
{
    dx.ComboIndex(IDC_PAPER_SIZE, m_PaperSize);
    dx.Radio(IDC_PORTRAIT, m_Orientation);
    dx.Radio(IDC_MILLIMETERS, m_Unit);
    dx.Text(IDC_MARGIN_LEFT, m_MarginLeft);
    // The limits are the same numbers in both units, so 100 means millimeters or inches depending
    // on m_Unit. The check follows its own Text call so that it tests the value just transferred.
    dx.MinMax(m_MarginLeft, 0.0f, 100.0f);
    dx.Text(IDC_MARGIN_RIGHT, m_MarginRight);
    dx.MinMax(m_MarginRight, 0.0f, 100.0f);
    dx.Text(IDC_MARGIN_TOP, m_MarginTop);
    dx.MinMax(m_MarginTop, 0.0f, 100.0f);
    dx.Text(IDC_MARGIN_BOTTOM, m_MarginBottom);
    dx.MinMax(m_MarginBottom, 0.0f, 100.0f);
    dx.Text(IDC_TEXT_HEIGHT, m_TextHeigth);
    dx.ComboIndex(IDC_FONT, m_FontNb);
    dx.Check(IDC_GRID_LINES, m_GridLines);
    dx.Check(IDC_BACKGROUND, m_PrintBackground);
}

void DlgPrintSetupVal::OnTemplateChange(int which)
{
    const int sel = GetCurSel(kCombo[which]);
    // This may be a display name instead of a path or constant, so RefillList has to run before
    // LoadTemplate. With no selection the earlier choice stays.
    if (sel >= 0)
        m_Template[which] = GetRowText(kCombo[which], sel);
    RefillList(which, false);
    LoadTemplate(which);
    CollectPlaceholders();
    BuildRows();
}

void DlgPrintSetupVal::OnBrowse(int which)
{
    VtnFileDialog dialog(true, "htm", {}, 0x1806, Text(396));
    dialog.SetTitle(Text(395));
    // Leaving the file dialog without a file changes nothing, neither the choice nor the rows.
    if (dialog.DoModal() != IDOK || dialog.Request().paths.empty())
        return;
    m_Template[which] = dialog.Request().paths.front();
    RefillList(which, false);
    LoadTemplate(which);
    CollectPlaceholders();
    BuildRows();
}

void DlgPrintSetupVal::OnTextSizeStep(int delta)
{
    // The edit field is the current value while the window is open; the member may lag behind
    // until the next UpdateData.
    if (IsWindow())
        m_TextHeigth = std::atoi(GetItemText(IDC_TEXT_HEIGHT).c_str());
    const int size = m_TextHeigth - delta;
    // Keeps the height within 1 to 7 for single steps: at 7 a delta of -1 beeps and leaves 7,
    // while at 6 it gives 7.
    if ((delta < 0 && m_TextHeigth > 6) || (delta > 0 && m_TextHeigth < 2)) {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        return;
    }
    m_TextHeigth = size;
    if (IsWindow())
        SetItemText(IDC_TEXT_HEIGHT, std::to_string(size));
}

void DlgPrintSetupVal::OnUnitChange()
{
    // Must be saved before UpdateData(true), which overwrites m_Unit with the radio just clicked.
    // If the transfer fails, nothing is converted.
    const int before = m_Unit;
    if (!UpdateData(true))
        return;
    // Clicking the unit already in use must not scale the margins again. On a real change, 25.4
    // millimeters become 1 inch, and 1 inch becomes 25.4 millimeters.
    if (before != m_Unit) {
        const float f = m_Unit == 1 ? 1.0f / 25.4f : 25.4f;
        m_MarginBottom *= f;
        m_MarginLeft *= f;
        m_MarginRight *= f;
        m_MarginTop *= f;
    }
    UpdateData(false);
}

void DlgPrintSetupVal::OnOrientationChange(int orientation)
{
    // m_Orientation still holds the old value here, since the click has not been transferred.
    // Calling UpdateData(true) before this test would make both equal and skip the whole switch.
    if (orientation == m_Orientation)
        return;
    // Runs while m_Orientation is still the old one, because KeyWord would otherwise store these
    // lists under the new orientation.
    for (int t = 0; t < TemplateCount; ++t)
        SaveTemplateList(t);
    ReadRows();
    // Copies are needed because each margin is assigned from another one. The margins turn with
    // the page: left 1, right 2, top 3, bottom 4 become left 4, right 3, top 1, bottom 2 in
    // landscape, and the other branch turns them back exactly.
    const float left = m_MarginLeft, right = m_MarginRight, top = m_MarginTop, bottom = m_MarginBottom;
    if (orientation == 1) {
        m_MarginLeft = bottom;
        m_MarginRight = top;
        m_MarginTop = left;
        m_MarginBottom = right;
    } else {
        m_MarginLeft = top;
        m_MarginRight = bottom;
        m_MarginTop = right;
        m_MarginBottom = left;
    }
    // From here on KeyWord names the keys of the new orientation, so the loop below loads that
    // orientation's own choices and lists.
    m_Orientation = orientation;
    CIniFile ini = Settings();
    for (int t = 0; t < TemplateCount; ++t) {
        m_Template[t] = LoadText(ini, KeyWord(t) + "File", kDefault);
        RefillList(t, true);
        LoadTemplate(t);
    }
    CollectPlaceholders();
    BuildRows();
    if (IsWindow())
        UpdateData(false);
}

void DlgPrintSetupVal::OnOK()
{
    if (!UpdateData(true))
        return;
    // Comes before SaveSettings because it brings m_Template up to date from the combos, and
    // SaveSettings writes those members.
    for (int t = 0; t < TemplateCount; ++t)
        SaveTemplateList(t);
    ReadRows();
    // The name is derived from the number just transferred, so that the two settings agree when
    // stored.
    m_FontName = FontFamily(m_FontNb);
    SaveSettings();
    EndDialog(IDOK);
}

void DlgPrintSetupVal::OnCancel()
{
    m_MarginBottom = m_Snapshot.margins[0];
    m_MarginLeft = m_Snapshot.margins[1];
    m_MarginRight = m_Snapshot.margins[2];
    m_MarginTop = m_Snapshot.margins[3];
    m_Orientation = m_Snapshot.orientation;
    m_Unit = m_Snapshot.unit;
    m_TextHeigth = m_Snapshot.textHeight;
    m_FontNb = m_Snapshot.fontNb;
    m_GridLines = m_Snapshot.gridLines;
    m_FontName = m_Snapshot.fontName;
    for (int t = 0; t < TemplateCount; ++t)
        m_Template[t] = m_Snapshot.templates[t];
    EndDialog(IDCANCEL);
}
