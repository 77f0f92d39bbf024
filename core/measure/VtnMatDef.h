#pragma once
// The opaque material-definition block that surface sets and wires carry: a
// 32-bit payload length followed by the payload, on the C heap.
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"

struct ReadWrite;

// The GetMatDef of surface sets and wires: size 0 answers the block as it
// is; otherwise the block is freed and replaced by a new one of size bytes
// (at least its length word) whose length word is 0.
VTNCORE_API uint32_t* VtnMatDefGet(uint32_t*& block, unsigned int size);
// A copy of the block (length + 4 bytes), or null for null.
VTNCORE_API uint32_t* VtnMatDefCopy(const uint32_t* block);
// The length word and payload, or a 32-bit 0 without a block; raises
// E_PrematureEOF on a short write.
VTNCORE_API void VtnMatDefWrite(ReadWrite& stream, const uint32_t* block);
// Reads the payload of length bytes into a new block (null for 0); raises
// E_PrematureEOF when the stream ends first.
VTNCORE_API uint32_t* VtnMatDefRead(ReadWrite& stream, uint32_t length);
