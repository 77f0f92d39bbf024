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

// What GPCritere::DataInitKeyOnly makes of the record of v, once the record
// holds all of v's triangles: for a caller that makes the records itself,
// on the workers. It reads that record and the positions around v only.
VTNCORE_API void DataInitKeyOnlyOf(GVertex1& v);
