#pragma once
// The colour and depth image of a view's last full paint. Drawing straight to
// the front buffer and XOR drawing do not exist here, so after each full paint
// the view keeps its image; rubber bands, pick markers and frames are drawn
// into the back buffer over the restored image (VtnGlOverlay) and swapped,
// with no repaint of the scene; depth picks read the kept depth.
#include <cstdint>
#include <vector>

class VtnGlKeptImage {
public:
    // Reads colour and depth of the current read buffer (the back buffer of
    // a window, or the bound framebuffer object) for a viewport of this size.
    void Capture(int width, int height);
    // Draws the kept colour (and, when asked, depth) into the current draw
    // buffer; false when nothing is kept or the size no longer matches.
    bool Restore(int width, int height, bool withDepth = false) const;
    void Invalidate();

    bool IsValid() const { return m_width > 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Kept depth in [0, 1] at (x, y), y from the bottom; false outside.
    bool DepthAt(int x, int y, float& depth) const;
    // Kept colour 0x00RRGGBB at (x, y); false outside.
    bool ColourAt(int x, int y, uint32_t& rgb) const;

private:
    int m_width = 0, m_height = 0;
    std::vector<uint8_t> m_colour; // RGBA rows from the bottom
    std::vector<float> m_depth;
};
