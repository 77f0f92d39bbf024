/*
 * Builds a form whose rows are added at run time. Each row is a pair of edits with ids counted up
 * from two bases, and OnInitDialog, OnOK and AddChoice derive the ids from the row index in the
 * same way. Rows must be added before the dialog runs.
 */
#include "app/shell/DlgGenericEnterValue.h"

DlgGenericEnterValue::DlgGenericEnterValue() : VtnDialog(IDD, "Enter values")
{
    AddEdit(IDC_MODEL_LABEL, VtnStyleHidden | VtnStyleReadOnly);
    AddEdit(IDC_MODEL_VALUE, VtnStyleHidden | VtnStyleSameRow);
    // The control list is fixed before the rows are known, so the buttons
    // lead it; the rows follow in order.
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
}

void DlgGenericEnterValue::AddChoice(const std::string& label)
{
    // Taken before the push, so the first row gets ids 4000 and 4500; row 500 would reach the
    // value ids with its label.
    const int row = int(labels.size());
    labels.push_back(label);
    AddEdit(IDC_FIRST_LABEL + row, VtnStyleReadOnly | VtnStyleRightAlign).Size(180);
    AddEdit(IDC_FIRST_VALUE + row, VtnStyleSameRow | VtnStyleGrow).Size(120);
}

void DlgGenericEnterValue::AddChoicePair(const std::string& label, const std::string& value)
{
    // Pads with empty texts for rows added by AddChoice: after two of them, the value lands at
    // index 2, its own row.
    initialValues.resize(labels.size());
    initialValues.push_back(value);
    AddChoice(label);
}

bool DlgGenericEnterValue::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    for (size_t i = 0; i < labels.size(); ++i) {
        SetItemText(IDC_FIRST_LABEL + int(i), labels[i]);
        SetItemText(IDC_FIRST_VALUE + int(i), i < initialValues.size() ? initialValues[i] : std::string());
    }
    return true;
}

void DlgGenericEnterValue::OnOK()
{
    // Appends without clearing, so index and row match when results was empty before.
    for (size_t i = 0; i < labels.size(); ++i)
        results.push_back(GetItemText(IDC_FIRST_VALUE + int(i)));
    EndDialog(IDOK);
}
