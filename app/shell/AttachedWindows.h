#pragma once
// AttachedWindows: the floating windows that follow the main frame. A
// floating dialog adds itself at its first display and leaves when its
// window goes. When the frame moves, each window moves with it, and with the
// frame's right or bottom edge too when it sits nearer to that edge; when
// the frame is resized, each window over it keeps its distance to the
// nearer edges. The frame's window (WndMain) reports its rectangle; in
// memory, tests report it.
#include <cstddef>
#include <vector>

class VtnDialog;

class AttachedWindows {
public:
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
        int Width() const { return right - left; }
        int Height() const { return bottom - top; }
        bool operator==(const Rect&) const = default;
    };

    // The main frame's list.
    static AttachedWindows& Main();

    void Attach(VtnDialog* window);
    void Detach(VtnDialog* window);
    bool IsAttached(const VtnDialog* window) const;
    std::size_t Count() const { return m_Windows.size(); }

    // The frame's rectangle after its layout and the height of its status
    // bar; nothing moves. Until it is set there is no frame.
    void SetFrame(const Rect& frame, int statusBarHeight);
    void ClearFrame();
    bool HasFrame() const { return m_HasFrame; }
    const Rect& LastFrame() const { return m_Last; }

    // The frame moved (and may have changed its size) to frame.
    void FrameMoved(const Rect& frame) { Follow(frame, true); }
    // The frame was resized to frame (a restore-size event).
    void FrameSized(const Rect& frame) { Follow(frame, false); }

    // Moves window to the frame's left edge with its bottom on the status
    // bar's top; nothing without a frame or a window.
    void PlaceAtBottomLeft(VtnDialog& window) const;

private:
    static Rect WindowRect(VtnDialog& window);
    void Follow(const Rect& frame, bool moved);

    std::vector<VtnDialog*> m_Windows;
    Rect m_Last;
    int m_StatusBarHeight = 0;
    bool m_HasFrame = false;
};
