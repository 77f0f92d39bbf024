#pragma once
// A point in double precision.

class GPointDouble {
public:
    GPointDouble() : x(0.0), y(0.0), z(0.0) {}
    GPointDouble(double px, double py, double pz) : x(px), y(py), z(pz) {}

    double x;
    double y;
    double z;
};
