#pragma once
// DlgFillHoleCurv: the sketch of the curvature filling's curve shape. Three
// cells each show a junction curve of the chosen tension between two points
// of a baseline, leaving and reaching it along three pairs of tangents (the
// tangents drawn as white stubs, the curves in red, on black). It draws into
// a picture of its own and shows it on a picture control of its dialog once
// linked to one.
#include <cstdint>
#include <string>
#include <vector>

class VtnDialog;

class DlgFillHoleCurv {
public:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 80;

    DlgFillHoleCurv() = default;
    // Paints on the picture control id of dialog from now on.
    void Link(VtnDialog* dialog, int id);
    bool IsLinked() const { return m_Dialog != nullptr; }
    void SetTension(float tension);
    float Tension() const { return m_Tension; }

    // The sketch, width x height pixels, top row first, R, G, B per pixel.
    std::vector<uint8_t> Render(int width, int height) const;
    // Renders and shows the sketch on the linked control; nothing unlinked.
    void Paint();

private:
    VtnDialog* m_Dialog = nullptr;
    int m_Id = 0;
    float m_Tension = 0.5f;
};
