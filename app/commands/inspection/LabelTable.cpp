#include "app/commands/inspection/LabelTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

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
    case Num: return "N\xC2\xB0";
    case Name: return "Name";
    case Comment: return "Comment";
    case RefX: case RefY: case RefZ: return std::string("Ref.") + axes[type - RefX];
    case MeasX: case MeasY: case MeasZ: return std::string("Meas.") + axes[type - MeasX];
    case DevX: case DevY: case DevZ: return std::string("Dev.") + axes[type - DevX];
    case DevTot: return "Dev.";
    case UTol: return "Hi.tol";
    case LTol: return "Lo.tol";
    case Accur: return "Excess";
    default: return {};
    }
}

int LabelTable::DefaultWidth(int type) { return type == Num ? 40 : type == Name ? 80 : type == Comment ? 140 : 55; }

std::vector<int> LabelTable::Columns(const std::vector<int>& enabledTypes, const std::vector<int>& order)
{
    auto orderOf = [&order](int type) {
        return type >= 1 && static_cast<size_t>(type) <= order.size() ? static_cast<float>(order[type - 1])
                                                                       : static_cast<float>(type);
    };
    std::vector<std::pair<float, int>> keys;
    for (int type : enabledTypes) {
        float key;
        if (type >= RefX && type <= RefZ)
            key = orderOf(RefX) + 0.001f * static_cast<float>(type - RefX + 1);
        else if (type >= MeasX && type <= MeasZ)
            key = orderOf(MeasX) + 0.001f * static_cast<float>(type - MeasX + 4);
        else if (type >= DevX && type <= DevZ)
            key = orderOf(DevX) + 0.001f * static_cast<float>(type - DevX + 7);
        else if (type == UTol)
            key = orderOf(UTol) + 0.011f;
        else if (type == LTol)
            key = orderOf(UTol) + (orderOf(UTol) < orderOf(LTol) ? 0.012f : 0.01f);
        else
            key = orderOf(type);
        keys.push_back({key, type});
    }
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
    if (d > high) {
        std::snprintf(buffer, sizeof buffer, "+%.3f !", d - high);
        return buffer;
    }
    if (d < low) {
        std::snprintf(buffer, sizeof buffer, "%.3f !", d - low);
        return buffer;
    }
    const double m = 0.5 * (high + low), a = std::fabs(d - m), b = std::fabs(high - m);
    if (a <= 0.1 * b)
        return {};
    const bool plus = m < d;
    const char* forms[2][4] = {{"-", "- -", "- - -", "- - - -"}, {"+", "+ +", "+ + +", "+ + + +"}};
    const int level = a <= 0.25 * b ? 0 : a <= 0.5 * b ? 1 : a <= 0.75 * b ? 2 : 3;
    return forms[plus ? 1 : 0][level];
}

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
    if (a != 0 && b != 0)
        return a < b ? -s : a > b ? s : 0;
    if (a < 0)
        return -s;
    if (a > 0)
        return s;
    const bool p1 = !t1.empty() && t1[0] == '+', m1 = !t1.empty() && t1[0] == '-';
    const bool p2 = !t2.empty() && t2[0] == '+', m2 = !t2.empty() && t2[0] == '-';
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
