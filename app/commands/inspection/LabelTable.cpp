/*
 * Keeps the column layout of a list of labels and moves it between the settings, the member arrays
 * and the list's header. FillList reads the header back into the arrays before it rebuilds columns
 * and rows, so what the user dragged or renamed survives; for the same reason, settings loaded
 * while the list already shows columns are overwritten by the next fill. Sorting works on the cell
 * texts, so CellText and Compare must agree on their form. Types count from 1 and the arrays from
 * 0.
 */
#include "app/commands/inspection/LabelTable.h"

#include "app/commands/inspection/ReportFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"
#include "platform/ui/VtnListCtrl.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/DLabel.h"
#include "scene/annotation/DlgGenericLabel.h"
#include "scene/document/CIniFile.h"
#include "scene/document/Preference.h"

namespace {

constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

const CmdTextEntry kTexts[] = {
    {371, "Reference\nRef."},       {372, "Measured\nMeas."}, {374, "High Tolerance\nHi.tol"},
    {375, "Low Tolerance\nLo.tol"}, {376, "N\xC2\xB0 %d"},   {390, "Deviation\nDev."},
    {421, "Name"},                   {422, "Comment"},
};

// The text after the first line break of a two-part string.
std::string ShortForm(int id)
{
    const std::string text = CmdText::Load(id, kTexts);
    // "Reference" and "Ref." on two lines give "Ref.", from which DefaultTitle makes "Ref. X"; a
    // text without a line break is used whole.
    const size_t nl = text.find('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

// The text before the '%' of a number format, less the character just
// before it (the space); empty without a '%'.
std::string NumberTitle()
{
    const std::string text = CmdText::Load(376, kTexts);
    const size_t pc = text.find('%');
    if (pc == std::string::npos || pc == 0)
        return {};
    size_t cut = pc - 1;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so that a multi-byte space is removed as
    // a whole. In "N° %d" the '%' is byte 4 and the plain space byte 3, so cut stays 3 and "N°"
    // remains.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

// At most limit UTF-8 characters (a title as a header keeps it).
std::string Cut(const std::string& text, size_t limit)
{
    size_t count = 0;
    // Counts only bytes that begin a character and cuts at the start of the first one too many, so
    // no character is split. With limit 2, "N° 1" keeps "N°", which is three bytes.
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++count > limit)
            return text.substr(0, i);
    return text;
}

VtnString Key(const char* prefix, int type)
{
    return VtnString::FromUtf8((std::string(prefix) + LabelTable::Suffix(type)).c_str());
}

std::string Format3(double v)
{
    char buffer[400];
    return std::string(buffer, ReportFile::Number(v, buffer));
}

const char* const kSuffixes[LabelTable::TypeCount] = {"NUM",    "NAME",  "COMMENT", "REF_X", "REF_Y", "REF_Z",
                                                      "MEAS_X", "MEAS_Y", "MEAS_Z", "DEV_X", "DEV_Y", "DEV_Z",
                                                      "DEV_TOT", "UTOL",  "LTOL",    "ACCUR"};

int Sign(double v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int CaseCompare(const std::string& a, const std::string& b)
{
    const int c = ::strcasecmp(a.c_str(), b.c_str());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

const char* LabelTable::Suffix(int type) { return type >= 1 && type <= TypeCount ? kSuffixes[type - 1] : ""; }

std::string LabelTable::DefaultTitle(int type)
{
    const char* axes[3] = {" X", " Y", " Z"};
    switch (type) {
    case Num: return NumberTitle();
    case Name: return CmdText::Load(421, kTexts);
    case Comment: return CmdText::Load(422, kTexts);
    case RefX: case RefY: case RefZ: return ShortForm(371) + axes[type - RefX];
    case MeasX: case MeasY: case MeasZ: return ShortForm(372) + axes[type - MeasX];
    case DevX: case DevY: case DevZ: return ShortForm(390) + axes[type - DevX];
    case DevTot: return ShortForm(390);
    case UTol: return ShortForm(374);
    case LTol: return ShortForm(375);
    case Accur: return "Excess";
    default: return {};
    }
}

int LabelTable::DefaultWidth(int type) { return type == Num ? 40 : type == Name ? 80 : type == Comment ? 140 : 55; }

// A type's sort key is its group's order plus thousandths. X, Y and Z take the order of X, and
// both tolerances that of UTol, so a group stays together wherever its leader goes. Each group has
// its own thousandths, so groups with equal orders do not mix: with order 4 for both RefX and
// MeasX, the keys are 4.001 to 4.003 and 4.004 to 4.006.
float LabelTable::OrderKey(int type, const int* order, int count)
{
    auto orderOf = [order, count](int t) {
        return t >= 1 && t <= count ? static_cast<float>(order[t - 1]) : static_cast<float>(t);
    };
    if (type >= RefX && type <= RefZ)
        return orderOf(RefX) + 0.001f * static_cast<float>(type - RefX + 1);
    if (type >= MeasX && type <= MeasZ)
        return orderOf(MeasX) + 0.001f * static_cast<float>(type - MeasX + 4);
    if (type >= DevX && type <= DevZ)
        return orderOf(DevX) + 0.001f * static_cast<float>(type - DevX + 7);
    if (type == UTol)
        return orderOf(UTol) + 0.011f;
    // LTol lands just before or after UTol's 0.011 according to their own orders: with UTol at 14,
    // LTol at 15 gives 14.012, and LTol at 3 gives 14.01. Equal orders put LTol first.
    if (type == LTol)
        return orderOf(UTol) + (orderOf(UTol) < orderOf(LTol) ? 0.012f : 0.01f);
    return orderOf(type);
}

std::vector<int> LabelTable::Columns(const std::vector<int>& enabledTypes, const std::vector<int>& order)
{
    std::vector<std::pair<float, int>> keys;
    for (int type : enabledTypes)
        keys.push_back({OrderKey(type, order.data(), static_cast<int>(order.size())), type});
    std::stable_sort(keys.begin(), keys.end(),
                     [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
    std::vector<int> columns;
    for (const auto& k : keys)
        columns.push_back(k.second);
    return columns;
}

std::string LabelTable::ExcessGrade(double d, double high, double low)
{
    char buffer[64];
    // With limits 0.5 and -0.5, a deviation of 0.75 gives "+0.250 !" and -0.6 gives "-0.100 !",
    // whose minus comes from the negative difference and not from the format.
    if (d > high) {
        std::snprintf(buffer, sizeof buffer, "+%.3f !", d - high);
        return buffer;
    }
    if (d < low) {
        std::snprintf(buffer, sizeof buffer, "%.3f !", d - low);
        return buffer;
    }
    // Inside the limits, the distance a from the middle is graded against the half width b. With
    // limits 0.5 and -0.5, b is 0.5, and a deviation of 0.2 lies between 0.25 * b and 0.5 * b,
    // giving "+ +". Up to a tenth of b the text stays empty; that also covers equal limits, where
    // a and b are both 0.
    const double m = 0.5 * (high + low), a = std::fabs(d - m), b = std::fabs(high - m);
    if (a <= 0.1 * b)
        return {};
    const bool plus = m < d;
    const char* forms[2][4] = {{"-", "- -", "- - -", "- - - -"}, {"+", "+ +", "+ + +", "+ + + +"}};
    const int level = a <= 0.25 * b ? 0 : a <= 0.5 * b ? 1 : a <= 0.75 * b ? 2 : 3;
    return forms[plus ? 1 : 0][level];
}

// s is the signed sorting type, so only the sign of the result counts and not its size: type 13
// sorts ascending with s = 13 and descending with s = -13.
int LabelTable::Compare(int type, const std::string& t1, const std::string& t2, int s)
{
    if (type == Num)
        return Sign(static_cast<double>(std::atol(t1.c_str()) - std::atol(t2.c_str()))) * s;
    if (type == Name || type == Comment)
        return CaseCompare(t1, t2) * s;
    const double a = std::strtod(t1.c_str(), nullptr), b = std::strtod(t2.c_str(), nullptr);
    if (type >= RefX && type <= LTol)
        return a < b ? -s : a > b ? s : 0;
    if (type != Accur)
        return 0;
    // Excess texts parse to numbers and grades such as "+ +" to 0, so this compares two excesses.
    // What follows places an excess against a grade or an empty cell, and grades among themselves.
    // Ascending, the order is negative excess, "- - - -" to "-", empty, "+" to "+ + + +", positive
    // excess.
    if (a != 0 && b != 0)
        return a < b ? -s : a > b ? s : 0;
    if (a < 0)
        return -s;
    if (a > 0)
        return s;
    const bool p1 = !t1.empty() && t1[0] == '+', m1 = !t1.empty() && t1[0] == '-';
    const bool p2 = !t2.empty() && t2[0] == '+', m2 = !t2.empty() && t2[0] == '-';
    // A longer run of signs compares as greater, since the shorter one is its beginning, and a
    // digit sorts above a space, which puts "+ +" below "+0.250 !". For minus texts the comparison
    // is negated, as more signs mean a lower value.
    if (p1)
        return p2 ? CaseCompare(t1, t2) * s : s;
    if (m1)
        return m2 ? -CaseCompare(t1, t2) * s : -s;
    if (p2)
        return -s;
    if (m2)
        return s;
    return 0;
}

// ---- The page ----

LabelTable::LabelTable()
{
    for (int t = 1; t <= TypeCount; ++t) {
        m_OrderVAL[t - 1] = t;
        m_WidthVAL[t - 1] = DefaultWidth(t);
        m_TitleVAL[t - 1] = DefaultTitle(t);
    }
}

std::string LabelTable::Section()
{
    const int language = PrefGlobal.m_Language >= 0 && PrefGlobal.m_Language < 26 ? PrefGlobal.m_Language : 0;
    return std::string("DlgLabelPrint") + static_cast<char>('A' + language);
}

void LabelTable::LoadSettings(const std::string& excessTitle)
{
    CIniFile ini{VtnString::FromUtf8(Section().c_str())};
    auto flag = [&ini](const char16_t* key, int def) { return ini.Load(VtnString(key), static_cast<long>(def), kFlags) ? 1 : 0; };
    for (int t = 1; t <= TypeCount; ++t) {
        const long order = ini.Load(Key("m_OrderVAL_", t), static_cast<long>(m_OrderVAL[t - 1]), kFlags);
        // Near 1000 a float still tells values about 0.00006 apart, so the thousandths that
        // OrderKey adds stay distinct; far larger orders would swallow them.
        m_OrderVAL[t - 1] = static_cast<int>(std::clamp(order, -1000L, 1000L));
        const long width = ini.Load(Key("m_WidthVAL_", t), static_cast<long>(m_WidthVAL[t - 1]), kFlags);
        m_WidthVAL[t - 1] = static_cast<int>(std::clamp(width, 0L, static_cast<long>(MaxWidth)));
        const std::string def = t == Accur ? excessTitle : DefaultTitle(t);
        const VtnString defWide = VtnString::FromUtf8(def.c_str());
        m_TitleVAL[t - 1] = Cut(ini.Load(Key("m_TitleVAL_", t), defWide.m_Wide, kFlags).ToUtf8(), TitleLimit);
    }
    const long sorting = ini.Load(VtnString(u"m_SortingType"), static_cast<long>(m_SortingType), kFlags);
    // A value out of range becomes 0, which matches no type, so FillList then leaves the rows
    // unsorted.
    m_SortingType = sorting >= -TypeCount && sorting <= TypeCount ? static_cast<int>(sorting) : 0;
    m_Comment = flag(u"m_Comment", m_Comment);
    m_Tolerance = flag(u"m_Tolerance", m_Tolerance);
    m_Name = flag(u"m_Name", m_Name);
    m_Number = flag(u"m_Number", m_Number);
    m_XYZRef = flag(u"m_XYZRef", m_XYZRef);
    m_TotDev = flag(u"m_TotDev", m_TotDev);
    m_Accuracy = flag(u"m_Accuracy", m_Accuracy);
    m_XYZDev = flag(u"m_XYZDev", m_XYZDev);
    m_XYZMeas = flag(u"m_XYZMeas", m_XYZMeas);
    m_WhichLabel = flag(u"m_WhichLabel", m_WhichLabel);
}

// Writes the members, not the header: changes made in the list are stored only once
// ReadHeaderLayout has taken them over. Section and keys must stay those of LoadSettings.
void LabelTable::SaveSettings() const
{
    CIniFile ini{VtnString::FromUtf8(Section().c_str())};
    for (int t = 1; t <= TypeCount; ++t) {
        ini.Save(Key("m_OrderVAL_", t), m_OrderVAL[t - 1], kFlags);
        ini.Save(Key("m_WidthVAL_", t), m_WidthVAL[t - 1], kFlags);
        const VtnString title = VtnString::FromUtf8(m_TitleVAL[t - 1].c_str());
        ini.Save(Key("m_TitleVAL_", t), title.m_Wide, kFlags);
    }
    ini.Save(VtnString(u"m_SortingType"), m_SortingType, kFlags);
    ini.Save(VtnString(u"m_Comment"), m_Comment, kFlags);
    ini.Save(VtnString(u"m_Tolerance"), m_Tolerance, kFlags);
    ini.Save(VtnString(u"m_Name"), m_Name, kFlags);
    ini.Save(VtnString(u"m_Number"), m_Number, kFlags);
    ini.Save(VtnString(u"m_XYZRef"), m_XYZRef, kFlags);
    ini.Save(VtnString(u"m_TotDev"), m_TotDev, kFlags);
    ini.Save(VtnString(u"m_Accuracy"), m_Accuracy, kFlags);
    ini.Save(VtnString(u"m_XYZDev"), m_XYZDev, kFlags);
    ini.Save(VtnString(u"m_XYZMeas"), m_XYZMeas, kFlags);
    ini.Save(VtnString(u"m_WhichLabel"), m_WhichLabel, kFlags);
}

std::vector<int> LabelTable::EnabledTypes() const
{
    std::vector<int> types;
    // One switch per type, in type order; a coordinate group shares a single switch, and so do the
    // two tolerances.
    const int on[TypeCount] = {m_Number,   m_Name,    m_Comment, m_XYZRef,  m_XYZRef,    m_XYZRef,
                               m_XYZMeas,  m_XYZMeas, m_XYZMeas, m_XYZDev,  m_XYZDev,    m_XYZDev,
                               m_TotDev,   m_Tolerance, m_Tolerance, m_Accuracy};
    for (int t = 1; t <= TypeCount; ++t)
        if (on[t - 1])
            types.push_back(t);
    return types;
}

int LabelTable::TypeOfColumn(int column) const
{
    for (const Column& c : m_Columns)
        if (c.index == column)
            return c.type;
    return 0;
}

// Takes over what the user changed in the header. Column i of the list belongs to m_Columns[i], as
// FillList inserts them in that sequence. Before the first fill m_Columns is empty and only the
// averaging runs. Orders and titles of hidden types keep their former values.
void LabelTable::ReadHeaderLayout(const VtnListCtrl& list)
{
    const std::vector<int> order = list.GetColumnOrder();
    const int count = list.GetColumnCount();
    for (int i = 0; i < count && i < static_cast<int>(m_Columns.size()); ++i) {
        const int type = m_Columns[i].type;
        if (type < 1 || type > TypeCount)
            continue;
        m_WidthVAL[type - 1] = std::clamp(list.GetColumnWidth(i), 0, static_cast<int>(MaxWidth));
        // The order vector lists column indexes by position, so the place where i is found is its
        // position on screen: in {2, 0, 1} column 2 stands first and gets order 0.
        const auto at = std::find(order.begin(), order.end(), i);
        if (at != order.end())
            m_OrderVAL[type - 1] = static_cast<int>(at - order.begin());
        m_TitleVAL[type - 1] = Cut(list.GetColumnTitle(i), TitleLimit);
    }
    // One width serves a whole group: 60, 50 and 55 all become 55. first counts from 1, so
    // m_WidthVAL[first] is already the Y slot.
    for (int first : {int(RefX), int(MeasX), int(DevX)}) {
        const int average = (m_WidthVAL[first - 1] + m_WidthVAL[first] + m_WidthVAL[first + 1]) / 3;
        m_WidthVAL[first - 1] = m_WidthVAL[first] = m_WidthVAL[first + 1] = average;
    }
    m_WidthVAL[UTol - 1] = m_WidthVAL[LTol - 1] = (m_WidthVAL[UTol - 1] + m_WidthVAL[LTol - 1]) / 2;
}

std::vector<DLabel*> LabelTable::CollectLabels(DCompTree* doc) const
{
    if (!doc)
        return {};
    TableSimpleOf<DLabel> list;
    DlgGenericLabel::MakeLabList(m_WhichLabel == 1 ? 1 : 2, 3, list, doc);
    std::vector<DLabel*> out;
    for (unsigned long i = 0; i < list.m_Count; ++i)
        out.push_back(list.GetAt(i));
    return out;
}

std::string LabelTable::CellText(int type, const DLabel& label)
{
    switch (type) {
    case Num: return std::to_string(label.m_Number);
    case Name: return label.GetName().ToUtf8();
    case Comment: return label.m_Text.ToUtf8();
    case RefX: case RefY: case RefZ: return Format3(label.m_RefPoint[type - RefX]);
    case MeasX: case MeasY: case MeasZ: return Format3(label.m_MeasPoint[type - MeasX]);
    case DevX: case DevY: case DevZ: return Format3(label.m_Deviations[type - DevX]);
    case DevTot: return Format3(label.m_Headline);
    case UTol: return Format3(label.m_TolMax);
    case LTol: return Format3(label.m_TolMin);
    case Accur: return ExcessGrade(label.m_Headline, label.m_TolMax, label.m_TolMin);
    default: return {};
    }
}

void LabelTable::FillList(VtnListCtrl& list, DCompTree* doc)
{
    // Must run before the columns are deleted, as the header is the only place that holds the
    // user's latest changes.
    ReadHeaderLayout(list);
    list.DeleteAllItems();
    while (list.GetColumnCount() > 0)
        list.DeleteColumn(list.GetColumnCount() - 1);
    m_SelectedColumn = -1;
    m_Columns.clear();

    for (int type : EnabledTypes())
        m_Columns.push_back({OrderKey(type, m_OrderVAL, TypeCount), 0, type});
    std::sort(m_Columns.begin(), m_Columns.end(), [](const Column& a, const Column& b) { return a.key < b.key; });
    bool sortShown = false;
    for (size_t i = 0; i < m_Columns.size(); ++i) {
        Column& c = m_Columns[i];
        c.key = static_cast<float>(i);
        c.index = static_cast<int>(i);
        list.InsertColumn(c.index, m_TitleVAL[c.type - 1], AlignLeft(c.type) ? VtnListAlign::Left : VtnListAlign::Right,
                          m_WidthVAL[c.type - 1]);
        sortShown = sortShown || c.type == std::abs(m_SortingType);
    }
    if (m_Columns.empty())
        return;
    for (DLabel* label : CollectLabels(doc)) {
        if (label->m_LabelType != 0)
            continue;
        const int row = list.InsertItem(list.GetItemCount(), CellText(m_Columns[0].type, *label));
        list.SetItemData(row, row);
        for (size_t i = 1; i < m_Columns.size(); ++i)
            list.SetItemText(row, m_Columns[i].index, CellText(m_Columns[i].type, *label));
    }
    if (sortShown)
        SortRows(list);
}

void LabelTable::SortRows(VtnListCtrl& list)
{
    const int type = std::abs(m_SortingType);
    int column = -1;
    for (const Column& c : m_Columns)
        if (c.type == type)
            column = c.index;
    // The texts are taken before the sort: rows move while it runs.
    std::vector<std::string> texts;
    // The item data ties a moving row to its entry in texts. Earlier sorts have moved the rows, so
    // the numbers are given afresh each time.
    for (int r = 0; r < list.GetItemCount(); ++r) {
        list.SetItemData(r, r);
        texts.push_back(column >= 0 && column < list.GetColumnCount() ? list.GetItemText(r, column) : std::string());
    }
    if (column < 0 || column >= list.GetColumnCount())
        return;
    const int s = m_SortingType;
    list.SortItems([&texts, type, s](intptr_t a, intptr_t b) {
        if (a < 0 || b < 0 || a >= static_cast<intptr_t>(texts.size()) || b >= static_cast<intptr_t>(texts.size()))
            return 0;
        return Compare(type, texts[a], texts[b], s);
    });
}

// The first click on a column selects it and returns true; another click on the same one sorts and
// returns false, as does a click outside the columns.
bool LabelTable::ColumnClick(VtnListCtrl& list, int column)
{
    if (column < 0 || column >= list.GetColumnCount())
        return false;
    if (column != m_SelectedColumn) {
        m_SelectedColumn = column;
        return true;
    }
    const int type = TypeOfColumn(column);
    if (type == 0)
        return false;
    // The direction flips whichever column was sorted before: after 4, sorting by type 2 gives -2,
    // descending, and the next click on it gives 2.
    m_SortingType = m_SortingType > 0 ? -type : type;
    SortRows(list);
    return false;
}

// Changes the header only; the title reaches m_TitleVAL with the next ReadHeaderLayout. Without a
// selected column nothing happens.
void LabelTable::Rename(VtnListCtrl& list, const std::string& title)
{
    if (m_SelectedColumn >= 0 && m_SelectedColumn < list.GetColumnCount())
        list.SetColumnTitle(m_SelectedColumn, Cut(title, TitleLimit));
}
