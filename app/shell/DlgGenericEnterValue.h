#pragma once
// DlgGenericEnterValue: a form of labelled values. The caller adds one row
// per value (a label, and an initial text or none), runs it modally and
// reads one text per row, in row order, from results after OK.
#include <string>
#include <vector>

#include "platform/ui/VtnDialog.h"

class DlgGenericEnterValue : public VtnDialog {
public:
    enum : int { IDD = 819, IDC_MODEL_LABEL = 1932, IDC_MODEL_VALUE = 1851, IDC_FIRST_LABEL = 4000, IDC_FIRST_VALUE = 4500 };

    DlgGenericEnterValue();

    void AddChoice(const std::string& label);
    void AddChoicePair(const std::string& label, const std::string& value);

    void OnOK() override;

    std::vector<std::string> labels;
    std::vector<std::string> initialValues;
    std::vector<std::string> results;

protected:
    bool OnInitDialog() override;
};
