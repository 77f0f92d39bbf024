/*
 * Gives tests heap-allocated polylines, which belong to the caller until Add hands them to a Lines
 * that deletes them when it goes out of scope.
 */
#pragma once
// Polylines from literal points, and a table that deletes its polylines.
#include <array>
#include <initializer_list>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"

namespace polytest {

typedef std::array<double, 3> P3;

inline GMultiLine* NewLine(std::initializer_list<P3> points)
{
    auto* l = new GMultiLine();
    for (const auto& p : points)
        l->InsertLast(GVertex(p[0], p[1], p[2]), 0.0f);
    return l;
}

struct Lines {
    TableSimpleOf<GMultiLine> table;
    Lines() = default;
    // Not copyable, since two tables holding the same polylines would delete each of them twice.
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;
    ~Lines() { GMultiLine::DestroyTable(&table, 0); }
    void Add(GMultiLine* l) { table.RecordNewElm_I(l); }
};

}  // namespace polytest
