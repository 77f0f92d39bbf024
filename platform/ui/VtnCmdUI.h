#pragma once
// The state an update handler gives a command (enabled, check mark, radio
// mark, text) before a menu or toolbar shows it. An update handler may also
// remove the command's item from the menu being shown.
#include <string>

class VtnCmdUI {
public:
    explicit VtnCmdUI(int id, bool fromMenu = false) : m_nID(id), m_fromMenu(fromMenu) {}

    void Enable(bool enable = true) { m_enabled = enable; m_touched = true; }
    void SetCheck(int check = 1) { m_check = check; m_touched = true; }
    void SetRadio(bool on = true) { m_radio = on; m_check = on ? 1 : 0; m_touched = true; }
    void SetText(const std::string& text) { m_text = text; m_hasText = true; m_touched = true; }
    // Removes the item from the menu being shown (nothing for toolbars).
    void RemoveFromMenu() { m_removed = m_fromMenu; m_touched = true; }

    int Id() const { return m_nID; }
    bool IsFromMenu() const { return m_fromMenu; }
    bool IsEnabled() const { return m_enabled; }
    int Check() const { return m_check; }          // -1 when not set
    bool IsRadio() const { return m_radio; }
    bool HasText() const { return m_hasText; }
    const std::string& Text() const { return m_text; }
    bool IsRemoved() const { return m_removed; }
    bool WasTouched() const { return m_touched; }

    const int m_nID;

private:
    bool m_fromMenu;
    bool m_enabled = true;
    int m_check = -1;
    bool m_radio = false;
    bool m_hasText = false;
    std::string m_text;
    bool m_removed = false;
    bool m_touched = false;
};
