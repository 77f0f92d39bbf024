#pragma once
// DlgPrintSetupVal: "Print Setup" of the value reports (template 368): the
// paper and orientation, the margins and their unit, the text size, font
// and grid lines of the value table, whether backgrounds print, and four
// HTML templates (a header and a footer for the first page, another pair
// for the pages after it), each a file, the built-in one or none, with the
// texts of the placeholders found in the templates in use. Settings live
// in the section "DlgPrintSetupVal" (template lists per orientation) and
// the placeholder values in "TemplateRep".
//
// One instance lives in each value print view; the report builders read
// its loaded templates, placeholder values and table settings.
#include <string>
#include <vector>

#include "platform/ui/VtnDialog.h"

class DlgPrintSetupVal : public VtnDialog {
public:
    enum : int {
        IDD = 368,
        IDC_PORTRAIT = 1056,
        IDC_LANDSCAPE = 1057,
        IDC_PAPER_SIZE = 1137,
        IDC_PAPER_SOURCE = 1138,
        IDC_FOOTER1 = 1190,
        IDC_HEADER2 = 1191,
        IDC_FOOTER2 = 1192,
        IDC_FONT = 1193,
        IDC_TEXT_HEIGHT = 1289,
        IDC_PLACEHOLDER_GROUP = 1341,
        IDC_MARGIN_LEFT = 1344,
        IDC_MARGIN_RIGHT = 1345,
        IDC_MARGIN_TOP = 1346,
        IDC_MARGIN_BOTTOM = 1347,
        IDC_MILLIMETERS = 1348,
        IDC_INCHES = 1349,
        IDC_BROWSE_FOOTER1 = 1351,
        IDC_BROWSE_HEADER2 = 1353,
        IDC_BROWSE_FOOTER2 = 1354,
        IDC_TEXT_SPIN = 1361,
        IDC_HEADER1 = 1368,
        IDC_BROWSE_HEADER1 = 1369,
        IDC_GRID_LINES = 1370,
        IDC_HEADER1_LABEL = 1371,
        IDC_HEADER2_LABEL = 1372,
        IDC_FOOTER1_LABEL = 1373,
        IDC_FOOTER2_LABEL = 1374,
        IDC_BACKGROUND = 1379,
        // Placeholder rows: name (read-only) and value edits.
        IDC_ROW_NAME = 5400,
        IDC_ROW_VALUE = 5401
    };
    enum Template { Header1 = 0, Header2, Footer1, Footer2, TemplateCount };
    static constexpr int kRows = 8;
    static constexpr const char* kDefault = "3DVortana Default";
    static constexpr const char* kNoTemplate = "3DVortana NoTemplate";

    DlgPrintSetupVal();

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;

    // Loads the chosen template into its text and placeholder list: none
    // gives an empty text, a file that opens is read, anything else is the
    // built-in template (the choice becoming kDefault). 0 or 1.
    int LoadTemplate(int which);
    int LoadHeader1Template() { return LoadTemplate(Header1); }
    int LoadHeader2Template() { return LoadTemplate(Header2); }
    int LoadFooter1Template() { return LoadTemplate(Footer1); }
    int LoadFooter2Template() { return LoadTemplate(Footer2); }
    // The chosen file's folder (up to its last '/' or '\'); empty for the
    // built-in template, none, or no choice.
    std::string GetFolder(int which) const;
    std::string GetHeader1Folder() const { return GetFolder(Header1); }
    std::string GetHeader2Folder() const { return GetFolder(Header2); }
    std::string GetFooter1Folder() const { return GetFolder(Footer1); }
    std::string GetFooter2Folder() const { return GetFolder(Footer2); }
    // The placeholders of the templates in use, sorted, with their values.
    void CollectPlaceholders();

    void LoadSettings();
    void SaveSettings();
    void RefillList(int which, bool first);
    void SaveTemplateList(int which);
    void OnBrowse(int which);
    void OnTemplateChange(int which);
    void OnTextSizeStep(int delta);
    void OnUnitChange();
    void OnOrientationChange(int orientation);
    // The display names of the built-in template and of none.
    static std::string DefaultName(int which);
    static std::string NoneName(int which);
    static std::string FontFamily(int index);

    int m_Orientation = 0;
    int m_Unit = 0;
    float m_MarginBottom = 6, m_MarginLeft = 6, m_MarginRight = 6, m_MarginTop = 6;
    int m_TextHeigth = 1;
    int m_FontNb = 5;
    std::string m_FontName = "Verdana, Arial, Helvetica, sans-serif";
    int m_GridLines = 1;
    int m_PrintBackground = 1;
    int m_PaperSize = 0;
    std::string m_Template[TemplateCount];
    std::string m_TemplateText[TemplateCount];
    std::vector<std::string> m_TemplatePlaceholders[TemplateCount];
    std::vector<std::string> m_Placeholders, m_Values;
    // The combo entries of each template, as stored.
    std::vector<std::string> m_List[TemplateCount];

private:
    struct Snapshot {
        float margins[4];
        int orientation, unit, textHeight, fontNb, gridLines;
        std::string templates[TemplateCount], fontName;
    };
    void BuildRows();
    void ReadRows();
    void ShowNextControls(int which, bool show);
    std::string KeyWord(int which) const;
    Snapshot m_Snapshot{};
};
