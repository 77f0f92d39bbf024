#pragma once
// Drives an open dialog the way a user does: types into a field, clicks a
// button, picks a row, moves a slider, leaves a field, picks a tab, closes
// the window. Each action changes the control and raises its event through
// the backend (wx events under wx), so the dialog's handlers and data
// exchange see what they would see with a person at the screen. Acting on a
// control that is disabled or hidden raises VtnUiScriptError.
#include <string>
#include <vector>

class VtnDialog;

class VtnDialogDriver {
public:
    explicit VtnDialogDriver(VtnDialog& dialog) : m_dialog(dialog) {}

    VtnDialog& Dialog() { return m_dialog; }

    VtnDialogDriver& SetText(int id, const std::string& text);
    VtnDialogDriver& Click(int id);
    // Clicks a check box until it shows the state.
    VtnDialogDriver& SetCheck(int id, int state);
    VtnDialogDriver& SelectRow(int id, int index);
    VtnDialogDriver& SetPos(int id, int pos);
    // Lets go of a slider's thumb after SetPos.
    VtnDialogDriver& ReleaseThumb(int id);
    // A key released (its code, 'A' for A) where the focus is.
    VtnDialogDriver& KeyUp(int code);
    VtnDialogDriver& Leave(int id);
    VtnDialogDriver& SelectTab(int id, int index);
    VtnDialogDriver& Close();
    // Files dropped on the window; the dialog must take drops.
    VtnDialogDriver& DropFiles(const std::vector<std::string>& paths);

    std::string Text(int id) const;
    int Check(int id) const;
    int Pos(int id) const;
    int CurSel(int id) const;
    int RowCount(int id) const;
    std::string RowText(int id, int index) const;
    bool Enabled(int id) const;
    bool Visible(int id) const;
    bool IsOpen() const;

private:
    void Reachable(int id, const char* action) const;
    VtnDialog& m_dialog;
};
