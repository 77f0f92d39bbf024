#include "core/runtime/GVertex1.h"

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x3.h"

// Meshes hold millions of vertices: large blocks keep the block count low.
// Meshers make and drop vertices one at a time on one thread: a per-thread
// cache spares a lock for each.
VTN_BLOCKPOOL_DEFINE_CACHED(GVertex1, 10000)

GVertex1 GVertex1::operator*(const Matrix3x3& m) const { return GVertex1(m * static_cast<const GPointDouble&>(*this)); }

void InitVector(GVector3& vec, const GVertex1& a, const GVertex1& b) { vec.Init(a, b); }
