// The histogram a colour scale keeps of the values it colours, and its
// mass-keeping smoothing for the legend.
#include <algorithm>
#include <cstring>
#include <numeric>

#include "scene/colorscale/ColorGradient.h"
#include "scene/colorscale/ScaleWindow.h"

namespace {

float* AllocBins(unsigned n)
{
    return n ? static_cast<float*>(SceneHeap::Allocate(sizeof(float) * n)) : nullptr;
}

// Mean of the bins i - n .. i + n that exist, for every i, with a running
// sum from the last bin down.
void MovingAverage(const float* bins, float* mean, long count, long n)
{
    double sum = 0.0;
    long lo = count - 1 - n;  // window of the last bin: lo .. count - 1
    for (long j = lo < 0 ? 0 : lo; j < count; ++j)
        sum += bins[j];
    for (long i = count - 1; i >= 0; --i) {
        const long first = i - n < 0 ? 0 : i - n;
        const long last = i + n >= count ? count - 1 : i + n;
        const double m = sum / static_cast<double>(last - first + 1);
        mean[i] = m > 0.0 ? static_cast<float>(m) : 0.0f;
        // Slide to the window of i - 1: bin i + n leaves, bin i - 1 - n enters.
        if (i + n < count)
            sum -= bins[i + n];
        if (i - 1 - n >= 0)
            sum += bins[i - 1 - n];
    }
}

// One bin of a residual pass: the bin becomes its local mean plus a share
// of what that takes away (with what earlier bins carried), never below 0;
// the rest is carried on.
inline void ResidualStep(float& bin, float mean, float width, float& carry)
{
    const float r = bin - mean + carry;
    float s = r / width;
    if (mean + s < 0.0f)
        s = -mean;
    bin = mean + s;
    carry = r - s;
}

}  // namespace

float* ColorGradient::DistributionAlloc(unsigned short n)
{
    SceneHeap::Free(m_Histo);
    m_Histo = nullptr;
    // The smoothed copy is read at the bin count: one of another size would
    // be read past its end.
    if (n != m_NbBins) {
        SceneHeap::Free(m_HistoFilt);
        m_HistoFilt = nullptr;
    }
    m_NbBins = 0;
    m_Histo = AllocBins(n);
    m_NbBins = n;
    return m_Histo;
}

void ColorGradient::DistributionFree()
{
    SceneHeap::Free(m_Histo);
    SceneHeap::Free(m_HistoFilt);
    m_Histo = nullptr;
    m_HistoFilt = nullptr;
    m_NbBins = 0;
}

float* ColorGradient::DistrFiltAlloc()
{
    SceneHeap::Free(m_HistoFilt);
    m_HistoFilt = nullptr;
    m_HistoFilt = AllocBins(m_NbBins);
    return m_HistoFilt;
}

void ColorGradient::DistributionReset()
{
    DistributionFree();
    m_NbBelow = m_NbAbove = m_NbNoValue = m_NbTotal = 0;
    m_HighestBin = 0.0f;
}

void ColorGradient::DistributionAllocCleared(unsigned short n)
{
    DistributionReset();
    float* bins = AllocBins(n);
    if (bins)
        std::memset(bins, 0, sizeof(float) * n);
    m_Histo = bins;
    m_NbBins = n;
}

void ColorGradient::DistributionAllocForWnd(ScaleWindow* window)
{
    if (!window)
        return;
    // The legend's bar in a view of height h: h - 50 pixels less two per
    // started 20 pixels above the first 20.
    const long h = window->GetClientHeight();
    const long bins = h - 50 - 2 * ((h - 20) / 20);
    if (bins <= 0)
        DistributionAllocCleared(0);
    else
        DistributionAllocCleared(static_cast<unsigned short>(bins > 0xFFFF ? 0xFFFF : bins));
}

int ColorGradient::DistributionAdd(float value)
{
    if (!(value < NoValue)) {  // NaN has no value either
        ++m_NbNoValue;
        return 0;
    }
    if (!m_Histo || m_NbBins == 0)
        return 1;
    ++m_NbTotal;
    if (value < m_Min) {
        ++m_NbBelow;
        return 0;
    }
    if (value > m_Max) {
        ++m_NbAbove;
        return 0;
    }
    const float at = GetPosFromVal(value) * static_cast<float>(m_NbBins);
    // The minimum itself (position 1) falls in the last bin.
    unsigned i = at > 0.0f ? static_cast<unsigned>(at) : 0u;
    if (i >= m_NbBins)
        i = m_NbBins - 1u;
    const float bin = m_Histo[i] += 1.0f;
    if (bin > m_HighestBin)
        m_HighestBin = bin;
    return 0;
}

int ColorGradient::DistributionFilter(short n)
{
    if (!m_Histo || m_NbBins == 0)
        return 1;
    float* f = DistrFiltAlloc();
    const long count = m_NbBins;
    std::memcpy(f, m_Histo, sizeof(float) * count);
    // A half-width below 1 has nothing to smooth (and would divide by 0).
    if (count <= 3 || n < 1)
        return 0;

    float* mean = AllocBins(count);
    const float width = static_cast<float>(n);
    // Each pass moves a bin to the local mean plus a share of what that
    // takes away (r / n), carrying the rest on, so the sum of the bins and
    // the carry stays the mass of the histogram; no bin goes below 0.
    MovingAverage(f, mean, count, n);
    float carry = 0.0f;
    for (long i = 0; i + 1 < count; ++i)
        ResidualStep(f[i], mean[i], width, carry);
    MovingAverage(f, mean, count, n);
    for (long i = count - 1; i >= 0; --i)
        ResidualStep(f[i], mean[i], width, carry);
    SceneHeap::Free(mean);
    // What is left of the carry is spread over the bins from the top.
    for (long i = 1; carry != 0.0f && i < count - 1; ++i) {
        float s = (carry > -0.01f && carry < 0.01f) ? carry : carry / width;
        if (f[i] + s < 0.0f)
            s = -f[i];
        f[i] += s;
        carry -= s;
    }
    // The spreading above can run out of bins before the carry is spent (a
    // short histogram, or a carry that bins already at 0 cannot give back):
    // the rest goes to all bins in proportion, so that the legend's shares
    // still add up to the values counted.
    if (carry != 0.0f) {
        const double sum = std::accumulate(f, f + count, 0.0);
        if (sum > 0.0) {
            const double scale = (sum + carry) / sum;
            for (long i = 0; i < count; ++i)
                f[i] = static_cast<float>(f[i] * (scale > 0.0 ? scale : 0.0));
        }
    }
    m_HighestBin = *std::max_element(f, f + count);

    if (m_NotifyWnd) {
        bool alive = false;
        try {
            alive = m_NotifyWnd->IsWindow();
        } catch (...) {
        }
        if (!alive)
            m_NotifyWnd = nullptr;
        else
            m_NotifyWnd->PostMessage(ScaleWindow::WM_GRADIENT_DISTRIBUTION, reinterpret_cast<uintptr_t>(this), 0);
    }
    return 0;
}
