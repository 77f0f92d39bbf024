#pragma once
// Whole-file reading for the decoders that parse bytes in memory.
#include <cstdint>
#include <string>
#include <vector>

// Reads the file; false when it cannot be opened or read or is larger than
// the limit.
bool VtnReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t limit = uint64_t(1) << 31);
