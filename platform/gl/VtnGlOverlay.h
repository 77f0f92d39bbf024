#pragma once
// Drawing over a view in window pixels (x right, y up from the bottom left):
// rubber-band rectangles and polylines, pick markers and the active-view
// frame. Begin sets up the pixel projection and switches off depth, lighting
// and texturing; End puts everything back. Colours are 0x00BBGGRR words.
#include <cstdint>
#include <utility>
#include <vector>

class VtnGlOverlay {
public:
    VtnGlOverlay(int width, int height);
    ~VtnGlOverlay();

    VtnGlOverlay(const VtnGlOverlay&) = delete;
    VtnGlOverlay& operator=(const VtnGlOverlay&) = delete;

    void Rectangle(int x0, int y0, int x1, int y1, uint32_t colour, float lineWidth = 1.0f);
    void FilledRectangle(int x0, int y0, int x1, int y1, uint32_t colour);
    void Polyline(const std::vector<std::pair<int, int>>& points, uint32_t colour, bool closed, float lineWidth = 1.0f);
    // A cross of the given half size centred on (x, y).
    void Marker(int x, int y, int halfSize, uint32_t colour, float lineWidth = 1.0f);
    // A frame along the border of the view.
    void Frame(uint32_t colour, int thickness);

private:
    int m_width, m_height;
};
