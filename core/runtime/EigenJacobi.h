#pragma once
// EigenJacobi: eigenvalues and eigenvectors of a symmetric n x n matrix by
// the cyclic Jacobi method. a, vectors: arrays of n row pointers.
//
// values receives the eigenvalues in descending order and the columns of
// vectors the matching unit eigenvectors, each signed so that at least half
// of its components are non-negative. The part of a above the diagonal is
// destroyed. Returns 1 when converged, 0 when not within 20 sweeps (values
// and vectors are then the last unsorted estimate).
int EigenJacobi(double** a, int n, double* values, double** vectors);
