#pragma once
// MatrixNxM: a dense matrix of doubles held as a table of row pointers, each
// row holding columnCount doubles. The matrix owns its rows and the table.
// Allocation failures propagate as std::bad_alloc (a negative size as
// std::bad_array_new_length).
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API MatrixNxM {
public:
    MatrixNxM() = default;
    // rows x columns doubles, not cleared.
    MatrixNxM(int rows, int columns);
    // copy: a copy of every source row; otherwise the given row table
    // (rows allocated with new[], the table too) is adopted and later freed.
    MatrixNxM(double** source, int rows, int columns, bool copy);
    ~MatrixNxM();
    MatrixNxM(const MatrixNxM&) = delete;
    MatrixNxM& operator=(const MatrixNxM&) = delete;

    // Frees what is held, records the sizes and allocates (not cleared).
    void Allocate(int rows, int columns);
    // Deletes every row and the table; the counts stay as they were.
    void Free();
    void SetZero();

    double** rows = nullptr;   // null when nothing is held
    int rowCount = 0;
    int columnCount = 0;
};
