#pragma once
// LabelTable: what the label table (the "Print / Export" page of the label
// tools) computes without a window: its sixteen column types with their
// default titles, widths and alignment, the order of the shown columns
// (coordinate triples kept together, the two tolerances side by side in
// their last relative order), the excess grade of a deviation against its
// tolerances, and the row comparison of each column type.
#include <string>
#include <vector>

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
};
