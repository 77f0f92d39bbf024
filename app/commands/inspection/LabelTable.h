#pragma once
// LabelTable: the label table (the "Print / Export" page of the label
// tools) without its window: its sixteen column types with their default
// titles, widths and alignment, the order of the shown columns (coordinate
// triples kept together, the two tolerances side by side in their last
// relative order), the excess grade of a deviation against its tolerances,
// the row comparison of each column type, and the page's state over a list
// control: the options, the per-type layout read back from the header, the
// rebuild from the document's deviation labels, sorting by a column, the
// column chosen for renaming, and the settings of each interface language.
//
// The table keeps no label pointers: every rebuild collects the labels
// again, so it follows the document.
#include <string>
#include <vector>

class DCompTree;
class DLabel;
class VtnListCtrl;

class LabelTable {
public:
    enum Type {
        Num = 1, Name, Comment, RefX, RefY, RefZ, MeasX, MeasY, MeasZ, DevX, DevY, DevZ, DevTot, UTol, LTol, Accur,
        TypeCount = 16
    };
    // The settings key suffix of a type ("NUM", "REF_X", ...).
    static const char* Suffix(int type);
    static std::string DefaultTitle(int type);
    static int DefaultWidth(int type);
    static bool AlignLeft(int type) { return type == Name || type == Comment; }

    // The shown columns in display order, from the enabled types (in type
    // order) and the stored order value of each type (index type - 1).
    static std::vector<int> Columns(const std::vector<int>& enabledTypes, const std::vector<int>& order);

    // The excess grade of the 3D deviation d against high and low: "+0.050 !"
    // above high, "-0.100 !" below low, else "" near the middle and one to
    // four "+" or "-" by the distance from it.
    static std::string ExcessGrade(double d, double high, double low);

    // Rows compared on a column of the type, with s the signed sorting type
    // (its sign the direction): negative, 0 or positive.
    static int Compare(int type, const std::string& a, const std::string& b, int s);

    // ---- The page ----
    // One list column: its sort key while the columns are ordered (its
    // index afterwards), its list column index and its type.
    struct Column {
        float key;
        int index;
        int type;
    };
    enum : int { TitleLimit = 127, MaxWidth = 2000 };

    // The defaults; nothing loaded yet.
    LabelTable();

    // "DlgLabelPrint" followed by 'A' plus the interface language.
    static std::string Section();
    // Loads the layout and the options, each clamped to its range;
    // excessTitle is the default title of the excess column.
    void LoadSettings(const std::string& excessTitle = DefaultTitle(Accur));
    void SaveSettings() const;

    // The enabled types in type order.
    std::vector<int> EnabledTypes() const;
    // Width, display order and title of each list column into its type's
    // settings; then each coordinate triple and the two tolerances share
    // the integer average of their widths.
    void ReadHeaderLayout(const VtnListCtrl& list);
    // Reads the header back, then rebuilds columns and rows from the
    // document's deviation labels (every label, or the visible ones; none
    // without a document), and sorts when the sorted type is still shown.
    void FillList(VtnListCtrl& list, DCompTree* doc);
    // The labels of the table's scope, by number, any kind.
    std::vector<DLabel*> CollectLabels(DCompTree* doc) const;
    // A cell of a label for a column type (numbers "%.3f", never "-0.000").
    static std::string CellText(int type, const DLabel& label);
    // Sorts the rows on the last column of type |m_SortingType|.
    void SortRows(VtnListCtrl& list);
    // A click on a column title: true when the column became the one to
    // rename (its title goes into the title field); a click on the chosen
    // column sorts on it, the direction alternating.
    bool ColumnClick(VtnListCtrl& list, int column);
    // The title field's text into the chosen column's title.
    void Rename(VtnListCtrl& list, const std::string& title);
    // The type of a list column, 0 when none.
    int TypeOfColumn(int column) const;

    int m_Number = 1, m_Name = 0, m_Comment = 0, m_XYZRef = 1, m_XYZMeas = 1, m_XYZDev = 1, m_TotDev = 1,
        m_Tolerance = 1, m_Accuracy = 1;
    int m_WhichLabel = 0;  // 0 every label, 1 the visible ones
    int m_SortingType = 0; // 0 unsorted, else +-type (sign: direction)
    int m_SelectedColumn = -1;
    int m_OrderVAL[TypeCount];
    int m_WidthVAL[TypeCount];
    std::string m_TitleVAL[TypeCount];
    std::vector<Column> m_Columns;

private:
    static float OrderKey(int type, const int* order, int count);
};
