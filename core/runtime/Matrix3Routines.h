#pragma once
// Small routines on 3 x 3 matrices stored as nine doubles row by row (the
// layout of Matrix3x3).

// C = A·B; C may be A or B.
void Matrix3Product(const double* A, const double* B, double* C);
// In-place LU decomposition with scaled partial pivoting: the unit lower
// factor below the diagonal, the upper factor on and above it with its
// diagonal stored as reciprocals. pivots[i] is the original row now at row i.
void Matrix3LUDecompose(double* A, int pivots[3]);
// Inverse of A through Matrix3LUDecompose; inverse may be A. A singular A
// gives non-finite coefficients.
void Matrix3InverseLU(const double* A, double* inverse);
