#pragma once
// PerpendicularFrame: two unit vectors u1, u2 orthogonal to d and to each
// other, with u2 = (d / |d|) x u1, both turned by angle about d. Either
// output may be null. d must not be the zero vector.
void PerpendicularFrame(const double d[3], double* u1, double* u2, double angle);
