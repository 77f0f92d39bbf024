// Colouring 20 million values through a colour scale of four pegs, in the
// linear blend (mode 0) and the two hue-circle blends (modes 7 and 8), each
// continuous and cut into 10 steps, against VTK's colour transfer function
// (MapScalars) on the same control points: RGB space for mode 0, HSV taking
// the short way (HSVWrap on) for mode 7 and the direct way (HSVWrap off) for
// mode 8; the stepped runs use VTK's discretizable transfer function with 10
// values. Then counting the same values into a 150-bin histogram and
// smoothing it. Prints nanoseconds per value for each side and VTK's time
// over ours (above 1: ours is faster).
#include <cstdio>
#include <random>
#include <vector>

#include "BenchTiming.h"
#include "scene/colorscale/ColorGradient.h"

#if defined(VTN_BENCH_VTK)
#include <vtkColorTransferFunction.h>
#include <vtkDiscretizableColorTransferFunction.h>
#include <vtkFloatArray.h>
#include <vtkNew.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#endif

namespace {

constexpr size_t ValueCount = 20'000'000;
constexpr float Min = -1.0f;
constexpr float Max = 1.0f;

// The four pegs: position (0 the maximum) and colour (0x00BBGGRR).
struct Peg {
    float pos;
    COLORREF colour;
};
constexpr Peg Pegs[4] = {{0.0f, 0x0000FF}, {0.33f, 0x00FFFF}, {0.67f, 0x00FF00}, {1.0f, 0xFF0000}};

ColorGradient MakeScale(int mode, int steps)
{
    ColorGradient g;
    g.m_Min = Min;
    g.m_Max = Max;
    for (const Peg& p : Pegs)
        g.AddPeg(p.colour, p.colour, p.pos, nullptr, 0);
    g.m_Mode = mode;
    g.m_Steps = static_cast<int16_t>(steps);
    return g;
}

double Ours(const ColorGradient& g, const std::vector<float>& values, std::vector<unsigned char>& rgb)
{
    const auto start = BenchClock::now();
    g.GetRGBfromVals(values.data(), values.size(), rgb.data());
    return Seconds(start);
}

#if defined(VTN_BENCH_VTK)
double Vtk(int mode, int steps, vtkFloatArray* values)
{
    vtkSmartPointer<vtkColorTransferFunction> ctf;
    if (steps > 1) {
        auto d = vtkSmartPointer<vtkDiscretizableColorTransferFunction>::New();
        d->DiscretizeOn();
        d->SetNumberOfValues(steps);
        ctf = d;
    } else {
        ctf = vtkSmartPointer<vtkColorTransferFunction>::New();
    }
    if (mode == 0) {
        ctf->SetColorSpaceToRGB();
    } else {
        ctf->SetColorSpaceToHSV();
        ctf->SetHSVWrap(mode == 7);
    }
    for (const Peg& p : Pegs) {
        const double value = Min + (Max - Min) * (1.0 - p.pos);
        ctf->AddRGBPoint(value, ColorRefRed(p.colour) / 255.0, ColorRefGreen(p.colour) / 255.0,
                         ColorRefBlue(p.colour) / 255.0);
    }
    ctf->Build();
    const auto start = BenchClock::now();
    vtkUnsignedCharArray* colours = ctf->MapScalars(values, VTK_COLOR_MODE_DEFAULT, -1, VTK_RGB);
    const double seconds = Seconds(start);
    colours->Delete();
    return seconds;
}
#endif

}  // namespace

int main()
{
    std::mt19937 random(12);
    std::uniform_real_distribution<float> spread(-1.05f, 1.05f);
    std::vector<float> values(ValueCount);
    for (float& v : values)
        v = spread(random);
    std::vector<unsigned char> rgb(3 * ValueCount);
    const double perValue = 1e9 / double(ValueCount);

#if defined(VTN_BENCH_VTK)
    vtkNew<vtkFloatArray> vtkValues;
    vtkValues->SetArray(values.data(), vtkIdType(values.size()), 1);
    std::printf("%-24s %12s %12s %8s\n", "20M values", "ours ns", "VTK ns", "VTK/ours");
#else
    std::printf("%-24s %12s   (VTK not found at configure time: ours only)\n", "20M values", "ours ns");
#endif
    for (int mode : {0, 7, 8}) {
        for (int steps : {-1, 10}) {
            const ColorGradient g = MakeScale(mode, steps);
            const double ours = Ours(g, values, rgb) * perValue;
            char label[64];
            std::snprintf(label, sizeof label, "mode %d%s", mode, steps > 1 ? ", 10 steps" : "");
#if defined(VTN_BENCH_VTK)
            const double vtk = Vtk(mode, steps, vtkValues) * perValue;
            std::printf("%-24s %12.2f %12.2f %8.2f\n", label, ours, vtk, vtk / ours);
#else
            std::printf("%-24s %12.2f\n", label, ours);
#endif
        }
    }

    // One value at a time, as display code that colours a vertex at a time
    // does.
    {
        const ColorGradient g = MakeScale(7, -1);
        const auto start = BenchClock::now();
        for (size_t i = 0; i < values.size(); ++i)
            g.GetRGBfromVal(&rgb[3 * i], values[i]);
        std::printf("%-24s %12.2f\n", "mode 7, GetRGBfromVal", Seconds(start) * perValue);
    }

    ColorGradient g = MakeScale(0, -1);
    g.DistributionAllocCleared(150);
    auto start = BenchClock::now();
    for (float v : values)
        g.DistributionAdd(v);
    std::printf("%-24s %12.2f\n", "DistributionAdd", Seconds(start) * perValue);

    for (unsigned short bins : {150, 65535}) {
        g.DistributionAllocCleared(bins);
        for (float v : values)
            g.DistributionAdd(v);
        const int rounds = bins > 1000 ? 20 : 2000;
        start = BenchClock::now();
        for (int i = 0; i < rounds; ++i)
            g.DistributionFilter(8);
        std::printf("DistributionFilter %5u bins: %.2f us per call\n", unsigned(bins), Seconds(start) * 1e6 / rounds);
    }
    return 0;
}
