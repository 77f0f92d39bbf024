#pragma once
// DlgAbout: the product line and the library version. Only its OK button
// closes it: Escape and the close box say so and leave it open.
#include <string>

#include "platform/ui/VtnDialog.h"

class DlgAbout : public VtnDialog {
public:
    enum : int { IDD = 100, IDC_EMPTY = 1167, IDC_PRODUCT = 1168, IDC_LIBRARY = 1169 };

    DlgAbout();
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnCancel() override;

    std::string m_Empty;
    std::string m_Library;
    std::string m_Product;
};
