#pragma once
// DlgPointSurfaceMemory: the measurement panel's surface as plain values, for
// runs without a display. Text is measured in a fixed cell: 7 pixels a
// character, 13 a line, 4 of borders; the scroll bar takes 16 pixels of the
// width while it shows.
#include <map>

#include "scene/annotation/DlgPointSurface.h"

class VTNDCOMP_API DlgPointSurfaceMemory : public DlgPointSurface {
public:
    enum { CharWidth = 7, LineHeight = 13, Border = 4, ScrollBarWidth = 16 };
    DlgPointSurfaceMemory(int width, int height);

    void Create(int id, Kind kind, const std::u16string& text, bool visible) override;
    void Destroy(int id) override;
    void SetRect(int id, const Rect& rect) override;
    Rect GetRect(int id) const override;
    void Show(int id, bool show) override;
    bool IsShown(int id) const override;
    void SetText(int id, const std::u16string& text) override;
    std::u16string GetText(int id) const override;
    void SetCheck(int id, int state) override;
    int GetCheck(int id) const override;
    int TextHeight(const std::u16string& text, int width) const override;
    int TextWidth(const std::u16string& text) const override;
    void ClientSize(int& width, int& height) const override;
    void SetScroll(int range, int page, int position) override;
    int ScrollPosition() const override { return m_Position; }
    void Refresh() override {}

    // The window resized (the panel is told).
    void Resize(int width, int height);
    bool HasControl(int id) const { return m_Controls.count(id) != 0; }
    Kind KindOf(int id) const { return m_Controls.at(id).kind; }
    // A click on a control as the user makes it.
    void Click(int id);

    int m_Range = 0;

private:
    struct Control {
        Kind kind;
        std::u16string text;
        bool visible;
        int check = 0;
        Rect rect;
    };
    const Control& Get(int id) const;
    std::map<int, Control> m_Controls;
    int m_Width, m_Height, m_Position = 0;
};
