/*
 * Checks how ColorGradient counts values into histogram bins, sizes the bins from a window's
 * height, smooths them and notifies a window. Bins have to be allocated before values are counted;
 * the filter then reads m_Histo and leaves its result in m_HistoFilt and the new peak in
 * m_HighestBin. TestWindow supplies the height and records the notification, and can also act as a
 * dead or throwing window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <stdexcept>

#include "scene/colorscale/ColorGradient.h"
#include "scene/colorscale/ScaleWindow.h"

namespace {

struct TestWindow : ScaleWindow {
    long height = 0;
    bool alive = true;
    bool throws = false;
    int posted = 0;
    uintptr_t first = 0;
    long GetClientHeight() const override { return height; }
    bool IsWindow() const override
    {
        if (throws)
            throw std::runtime_error("gone");
        return alive;
    }
    // Keeps the first argument, so a test can check that it is the address of the gradient that
    // posted.
    void PostMessage(uint32_t message, uintptr_t a, intptr_t b) override
    {
        EXPECT_EQ(message, 2031u);
        EXPECT_EQ(b, 0);
        first = a;
        ++posted;
    }
};

double Mass(const float* bins, unsigned n)
{
    return std::accumulate(bins, bins + n, 0.0);
}

}  // namespace

TEST(ColorGradientHistogram, ValuesLandInTheirBinsAndCounters)
{
    ColorGradient g;
    g.m_Min = -1.0f;
    g.m_Max = 3.0f;
    EXPECT_EQ(g.DistributionAdd(1.0f), 1);  // no bins: nothing counted
    // A missing value is counted even without bins, so the result is 0 here, not 1.
    EXPECT_EQ(g.DistributionAdd(2e37f), 0);
    EXPECT_EQ(g.m_NbNoValue, 1);
    EXPECT_EQ(g.m_NbTotal, 0);

    g.DistributionAllocCleared(8);
    EXPECT_EQ(g.m_NbNoValue, 0);
    // The bin is (max - v) / (max - min) * 8: 1.0 gives 2 / 4 * 8 = 4, and -1.0 gives 8, which is
    // held to bin 7. The total of 7 is the five values in range plus the one below and the one
    // above; 2e37 and NAN stay out of it.
    for (float v : {3.0f, -1.0f, -1.0f, 1.0f, 2.9f, -2.0f, 4.0f, 2e37f, NAN})
        EXPECT_EQ(g.DistributionAdd(v), 0) << v;
    EXPECT_EQ(g.m_Histo[0], 2.0f);  // the maximum and 2.9
    EXPECT_EQ(g.m_Histo[7], 2.0f);  // the minimum falls in the last bin
    EXPECT_EQ(g.m_Histo[4], 1.0f);  // 1.0 is position 0.5
    EXPECT_EQ(g.m_NbBelow, 1);
    EXPECT_EQ(g.m_NbAbove, 1);
    EXPECT_EQ(g.m_NbNoValue, 2);
    EXPECT_EQ(g.m_NbTotal, 7);
    EXPECT_EQ(g.m_HighestBin, 2.0f);
}

TEST(ColorGradientHistogram, AllocationsKeepTheBinCountAndArraysInStep)
{
    ColorGradient g;
    g.DistributionAllocCleared(10);
    g.DistributionAdd(0.5f);
    ASSERT_EQ(g.DistributionFilter(8), 0);
    ASSERT_NE(g.m_HistoFilt, nullptr);
    EXPECT_EQ(g.m_NbTotal, 1);

    // Same size: the smoothed copy stays; another size: it goes.
    EXPECT_NE(g.DistributionAlloc(10), nullptr);
    EXPECT_NE(g.m_HistoFilt, nullptr);
    EXPECT_EQ(g.m_NbTotal, 1);
    EXPECT_NE(g.DistributionAlloc(20), nullptr);
    EXPECT_EQ(g.m_HistoFilt, nullptr);
    EXPECT_EQ(g.m_NbBins, 20);
    // The smoothed array takes its size from m_NbBins, so it can be made again at 20 bins but not
    // at 0.
    EXPECT_NE(g.DistrFiltAlloc(), nullptr);
    EXPECT_EQ(g.DistributionAlloc(0), nullptr);
    EXPECT_EQ(g.m_NbBins, 0);
    EXPECT_EQ(g.DistrFiltAlloc(), nullptr);

    g.DistributionAllocCleared(4);
    g.DistributionFree();
    EXPECT_EQ(g.m_Histo, nullptr);
    EXPECT_EQ(g.m_NbBins, 0);
    g.DistributionReset();
    EXPECT_EQ(g.m_NbTotal, 0);
}

TEST(ColorGradientHistogram, WindowHeightGivesOneBinPerBarRow)
{
    struct Case {
        long height;
        uint16_t bins;
    };
    // The rows taken off grow with the height: 70 of 220, 148 of 1000. From 52 down nothing is
    // left, and negative heights also give 0 bins. The largest case is capped at the 16-bit
    // maximum.
    for (Case c : {Case{220, 150}, Case{53, 1}, Case{52, 0}, Case{51, 0}, Case{10, 0}, Case{0, 0}, Case{-30, 0},
                   Case{1000, 852}, Case{200000, 0xFFFF}}) {
        TestWindow window;
        window.height = c.height;
        ColorGradient g;
        // A stale total has to be cleared even when the height yields no bins.
        g.m_NbTotal = 5;
        g.DistributionAllocForWnd(&window);
        EXPECT_EQ(g.m_NbBins, c.bins) << c.height;
        EXPECT_EQ(g.m_Histo == nullptr, c.bins == 0) << c.height;
        EXPECT_EQ(g.m_NbTotal, 0) << c.height;
        if (c.bins) {
            EXPECT_EQ(g.m_Histo[c.bins - 1], 0.0f);
        }
    }
}

TEST(ColorGradientHistogram, FilterKeepsTheMassAndNoBinGoesNegative)
{
    // The fixed seed makes the random shape the same on each run.
    std::mt19937 random(3);
    struct Case {
        unsigned bins;
        short width;
        int shape;  // 0 one full bin, 1 random, 2 spikes at both ends
    };
    // Five bins with width 8 covers a filter wider than the whole histogram.
    for (Case c : {Case{150, 8, 0}, Case{150, 8, 1}, Case{150, 8, 2}, Case{5, 8, 0}, Case{64, 1, 1},
                   Case{1000, 8, 1}, Case{20, 3, 2}}) {
        ColorGradient g;
        g.DistributionAllocCleared(static_cast<unsigned short>(c.bins));
        if (c.shape == 0) {
            g.m_Histo[c.bins / 2] = 1000.0f;
        } else if (c.shape == 1) {
            for (unsigned i = 0; i < c.bins; ++i)
                g.m_Histo[i] = float(random() % 50);
        } else {
            g.m_Histo[0] = 500.0f;
            g.m_Histo[c.bins - 1] = 700.0f;
        }
        const double mass = Mass(g.m_Histo, c.bins);
        ASSERT_EQ(g.DistributionFilter(c.width), 0);
        const float* f = g.m_HistoFilt;
        float highest = 0.0f;
        for (unsigned i = 0; i < c.bins; ++i) {
            EXPECT_GE(f[i], 0.0f) << c.bins << " bin " << i;
            highest = std::max(highest, f[i]);
        }
        // The tolerance is a fixed part for small sums plus a relative one for float rounding: a
        // mass of 1000 may drift by 0.02.
        EXPECT_NEAR(Mass(f, c.bins), mass, 0.01 + mass * 1e-5) << c.bins << " shape " << c.shape;
        // The peak is that of the smoothed bins, no longer that of the raw ones.
        EXPECT_EQ(g.m_HighestBin, highest);
        if (c.shape == 0 && c.bins > 100) {
            EXPECT_LT(f[c.bins / 2], 1000.0f);  // spread over neighbours
            EXPECT_GT(f[c.bins / 2 + 3], 0.0f);
        }
    }
}

TEST(ColorGradientHistogram, FilterTellsALiveWindowOnly)
{
    TestWindow window;
    ColorGradient g;
    g.m_NotifyWnd = &window;
    EXPECT_EQ(g.DistributionFilter(8), 1);  // no bins
    g.DistributionAllocCleared(3);
    g.m_Histo[1] = 4.0f;
    ASSERT_EQ(g.DistributionFilter(8), 0);
    EXPECT_EQ(g.m_HistoFilt[1], 4.0f);  // three bins: a plain copy
    EXPECT_EQ(window.posted, 0);

    g.DistributionAllocCleared(30);
    g.m_Histo[7] = 9.0f;
    ASSERT_EQ(g.DistributionFilter(8), 0);
    EXPECT_EQ(window.posted, 1);
    EXPECT_EQ(window.first, reinterpret_cast<uintptr_t>(&g));
    // An exception from IsWindow does not fail the filter: it still returns 0, but drops the
    // window pointer and posts nothing.
    window.throws = true;
    ASSERT_EQ(g.DistributionFilter(8), 0);
    EXPECT_EQ(g.m_NotifyWnd, nullptr);
    EXPECT_EQ(window.posted, 1);

    window.throws = false;
    window.alive = false;
    // Set again, because the throwing window was dropped above.
    g.m_NotifyWnd = &window;
    g.DistributionFilter(8);
    EXPECT_EQ(g.m_NotifyWnd, nullptr);
    EXPECT_EQ(g.DistributionFilter(0), 0);  // no half-width: a plain copy
    EXPECT_EQ(g.m_HistoFilt[7], 9.0f);
}
