/*
 * Allocate and Free do the memory handling behind the constructors and destructor, with a null row
 * table as the sign that nothing is held.
 */
#include "core/runtime/MatrixNxM.h"

MatrixNxM::MatrixNxM(int rows, int columns) { Allocate(rows, columns); }

MatrixNxM::MatrixNxM(double** source, int rows, int columns, bool copy)
{
    if (!copy) {
        this->rows = source;
        rowCount = rows;
        columnCount = columns;
        return;
    }
    Allocate(rows, columns);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            this->rows[i][j] = source[i][j];
}

MatrixNxM::~MatrixNxM() { Free(); }

void MatrixNxM::Allocate(int rows, int columns)
{
    // Has to come before the new counts are stored, because Free walks the old rows by the old
    // rowCount.
    Free();
    rowCount = rows;
    columnCount = columns;
    // The table starts with null rows, so that Free can undo a failure
    // half-way through.
    this->rows = new double*[rows]();
    try {
        for (int i = 0; i < rows; ++i)
            this->rows[i] = new double[columns];
    } catch (...) {
        // When a constructor throws, the destructor does not run, so the rows made so far are
        // released here.
        Free();
        throw;
    }
}

void MatrixNxM::Free()
{
    if (!rows)
        return;
    for (int i = 0; i < rowCount; ++i)
        delete[] rows[i];
    delete[] rows;
    rows = nullptr;
}

void MatrixNxM::SetZero()
{
    if (!rows)
        return;
    for (int i = 0; i < rowCount; ++i)
        for (int j = 0; j < columnCount; ++j)
            rows[i][j] = 0.0;
}
