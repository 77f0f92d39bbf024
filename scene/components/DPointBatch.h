#pragma once
// DPointBatch: plain GL points gathered from many point components (the
// anchors of a view's labels) and drawn with one call a run of equal size
// and style under the current matrices; the software renderer pays for
// every draw call, one a point made a thousand anchors cost tens of
// milliseconds a frame.
#include <cstddef>
#include <vector>

#include "scene/VtnDCompApi.h"

class VTNDCOMP_API DPointBatch {
public:
    // A point at (x, y, z) in the current model-view's units, in colour
    // rgb, size pixels wide, round and blended when smooth.
    void Add(float x, float y, float z, const float rgb[3], float size, bool smooth);
    // Draws the points in the order they came, with the depth test and
    // without lighting as a point component draws them, then empties the
    // batch; the GL state is left as it was.
    void Draw();
    void Clear();
    bool Empty() const { return m_Points.empty(); }
    size_t Count() const { return m_Points.size(); }

private:
    struct Point {
        float x, y, z;
        float rgb[3];
    };
    struct Run {
        size_t first, count;
        float size;
        bool smooth;
    };
    std::vector<Point> m_Points;
    std::vector<Run> m_Runs;
};
