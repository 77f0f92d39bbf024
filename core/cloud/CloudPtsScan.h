#pragma once
// CloudPtsScan: the state of a ".pts" file while it is read. The intensity
// range and the colour scale hold for the whole file; the counts of each
// line kind and the intensities belong to the scan being read.
#include "core/runtime/TableCluster.h"

class CloudPtsScan {
public:
    float low = 2e37f;
    float high = -2e37f;
    // Colours are fractions until a component above 1 is met.
    bool fraction = true;
    // Accepted point lines by their count of numbers.
    unsigned long counts[8] = {};
    // One intensity per point of the scan (the no-value word when the
    // line had none).
    TableCluster intensities{sizeof(float), 2000};

    void Append(float v) { intensities.New(&v); }
    void Widen(float v)
    {
        if (v < low)
            low = v;
        if (v > high)
            high = v;
    }
    // The line kind most points of the scan had (the smaller on a tie), 0
    // when it had none; the counts start again.
    int Kind();
};
