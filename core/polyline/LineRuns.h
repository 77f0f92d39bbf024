#pragma once
// LineRuns: the segments of some of a table's polylines in runs of a few
// dozen, each with its box widened by a distance, so that a point is
// compared only with the runs around it: whether a point lies within the
// distance of those lines, without a search structure over them.
#include <functional>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API LineRuns {
public:
    // The lines keep says yes to; the lines are borrowed and must not change
    // while the runs are read.
    LineRuns(const TableSimpleOf<GMultiLine>& lines, double distance,
             const std::function<bool(const GMultiLine*)>& keep);

    // Whether p lies within the distance of a kept line other than self.
    bool Near(const GPointDouble& p, const GMultiLine* self) const;

    // Whether p lies within sqrt(distance2) of line's points first .. last
    // or of the segments between them (false when last < first).
    static bool NearPoints(const GPointDouble& p, const GMultiLine& line, unsigned long first, unsigned long last,
                           double distance2);

private:
    static constexpr unsigned long Run = 32;
    struct Stretch {
        const GMultiLine* line;
        unsigned long first, last;  // segment points first .. last
        GPointDouble lo, hi;
    };
    double m_Near2;
    std::vector<Stretch> m_Runs;
};
