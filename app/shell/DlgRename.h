#pragma once
// DlgRename: the small box that renames a component: one edit, Enter keeps
// the name, Escape leaves it.
#include <string>

#include "platform/ui/VtnDialog.h"

class DlgRename : public VtnDialog {
public:
    enum : int { IDD = 1069, IDC_NAME = 1320 };

    DlgRename();
    void DoDataExchange(VtnDataExchange& dx) override;

    std::string name;
};
