#pragma once
// A vector in double precision.

class GVector3 {
public:
    GVector3() : x(0.0), y(0.0), z(0.0) {}
    GVector3(double vx, double vy, double vz) : x(vx), y(vy), z(vz) {}

    double x;
    double y;
    double z;
};
