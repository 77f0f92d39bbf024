/*
 * Pins down who owns the row table of a MatrixNxM: the object allocates it, copies a given one
 * when the last constructor argument is true, or adopts it when false. Free clears the pointer but
 * keeps the sizes, so later calls meet a null table.
 */
#include "core/runtime/MatrixNxM.h"

#include <gtest/gtest.h>

#include <new>

TEST(MatrixNxM, AllocatesCopiesAndClears)
{
    MatrixNxM m(3, 4);
    ASSERT_NE(m.rows, nullptr);
    m.SetZero();
    m.rows[2][3] = 7.0;
    MatrixNxM copy(m.rows, 3, 4, true);
    EXPECT_NE(copy.rows, m.rows);
    EXPECT_EQ(copy.rows[2][3], 7.0);
    EXPECT_EQ(copy.rows[1][1], 0.0);

    m.Allocate(2, 2);
    EXPECT_EQ(m.rowCount, 2);
    EXPECT_EQ(m.columnCount, 2);
    m.Free();
    EXPECT_EQ(m.rows, nullptr);
    EXPECT_EQ(m.rowCount, 2);
    // Here rows is null while rowCount is still 2, so the count alone must not drive the loop.
    m.SetZero();
    m.Free();
}

TEST(MatrixNxM, AdoptsARowTableAndFreesIt)
{
    double** table = new double*[2];
    table[0] = new double[3]{1, 2, 3};
    table[1] = new double[3]{4, 5, 6};
    MatrixNxM m(table, 2, 3, false);
    EXPECT_EQ(m.rows, table);
    EXPECT_EQ(m.rows[1][2], 6.0);
    // Freed by the destructor: the sanitizer build checks nothing leaks.
}

TEST(MatrixNxM, NegativeSizesThrowAndHoldNothing)
{
    MatrixNxM m(2, 2);
    EXPECT_THROW(m.Allocate(-1, 3), std::bad_array_new_length);
    EXPECT_EQ(m.rows, nullptr);
    EXPECT_THROW(m.Allocate(2, -3), std::bad_array_new_length);
    EXPECT_EQ(m.rows, nullptr);
}
