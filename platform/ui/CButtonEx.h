#pragma once
// CButtonEx: a push button of a dialog whose caption is drawn in its own
// colour (black: the class offers no other).
#include <cstdint>

class VtnDialog;

class CButtonEx {
public:
    void SubclassDlgItem(int id, VtnDialog& parent);
    uint32_t CaptionColor() const { return m_Color; }

private:
    uint32_t m_Color = 0;
};
