#pragma once
// A closed lasso polyline at height z through the given xy points, in their
// order or reversed (the selection tests check both turning directions).
#include <array>
#include <memory>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"

inline std::unique_ptr<GMultiLine> LassoPolygon(const std::vector<std::array<double, 2>>& pts, double z, bool reversed)
{
    auto line = std::make_unique<GMultiLine>();
    for (size_t i = 0; i < pts.size(); ++i) {
        const auto& p = pts[reversed ? pts.size() - 1 - i : i];
        line->InsertLast(GVertex(p[0], p[1], z), 0.0f);
    }
    line->InsertLast(GVertex(pts[reversed ? pts.size() - 1 : 0][0], pts[reversed ? pts.size() - 1 : 0][1], z), 0.0f);
    return line;
}
