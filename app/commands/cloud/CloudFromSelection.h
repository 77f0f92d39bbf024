#pragma once
// CloudFromSelection: the work of the extract and merge cloud commands. The
// selected components become one new cloud "Fusion Cloud" in one undo
// step: clouds and points go to the bin, the other sources are hidden. The
// options dialog is asked only when there is something to choose.
#include <functional>
#include <string>

class DCompTree;
class DlgConvertToCloud;

class CloudFromSelection {
public:
    enum : int { IdsError = 139, IdsFusionCloud = 161, IdsTextured = 369, IdsExtract = 989, IdsMerge = 990 };
    // Runs the dialog; true for OK. The command shows it modally.
    using Ask = std::function<bool(DlgConvertToCloud&)>;

    // 1 when a cloud was made; 0 when nothing happened (nothing usable,
    // the dialog refused, no point gathered, or a failure that was told).
    static int Convert(DCompTree& doc, const std::string& title, const Ask& ask);
    static std::string Text(int id);
};
