#pragma once
// The per-vertex decimation records of a whole mesh made on the workers,
// with a visit of each vertex beside its record (GPCritere::DataInitKeyOnly
// and the other forms are declared with the records).
#include <cstddef>
#include <functional>

#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GVertex1;

// GPCritere::DataInitKeyOnly, then visit(i, v) for each vertex v at table
// position i that has a record, on the worker that made its record, right
// after (a visit writes what belongs to v alone). False when vertices
// without a record were then taken out of the table: the positions visited
// no longer hold.
VTNCORE_API bool DataInitKeyOnlyVisiting(GPolyhedron& mesh, const std::function<void(std::size_t, GVertex1&)>& visit);
