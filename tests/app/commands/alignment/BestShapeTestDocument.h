#pragma once
// Sampled shapes for the best shape tests: a plate, a circle, a cylinder and
// a sphere, each a selected cloud of the alignment test document.
#include <cmath>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "tests/app/commands/alignment/AlignmentTestDocument.h"

class BestShapeDocument : public AlignmentDocument {
protected:
    static constexpr double kPi = 3.14159265358979323846;
    // n x n points of the plane z = 0 over [0, n - 1]^2 (a small wave when
    // asked).
    static std::vector<GPointDouble> Plate(int n, double wave = 0.0)
    {
        std::vector<GPointDouble> p;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                p.emplace_back(i, j, wave * std::sin(i * 0.7) * std::cos(j * 0.9));
        return p;
    }
    static std::vector<GPointDouble> Circle(double r, int n, double z = 0.0)
    {
        std::vector<GPointDouble> p;
        for (int i = 0; i < n; ++i)
            p.emplace_back(r * std::cos(2 * kPi * i / n), r * std::sin(2 * kPi * i / n), z);
        return p;
    }
    // Rings along Z, with a deterministic radial noise when asked.
    static std::vector<GPointDouble> Cylinder(double r, int rings, int perRing, double noise = 0.0)
    {
        std::vector<GPointDouble> p;
        for (int k = 0; k < rings; ++k)
            for (int i = 0; i < perRing; ++i) {
                const double a = 2 * kPi * (i + 0.5 * k) / perRing;
                const double rr = r + noise * std::sin(7.0 * i + 3.0 * k);
                p.emplace_back(rr * std::cos(a), rr * std::sin(a), k * 0.5);
            }
        return p;
    }
    static std::vector<GPointDouble> Sphere(double r, int n)
    {
        std::vector<GPointDouble> p;
        for (int i = 0; i < n; ++i) {
            const double z = -1.0 + (2.0 * i + 1.0) / n;
            const double a = i * 2.399963229728653;
            const double s = std::sqrt(1 - z * z);
            p.emplace_back(r * s * std::cos(a), r * s * std::sin(a), r * z);
        }
        return p;
    }
};
