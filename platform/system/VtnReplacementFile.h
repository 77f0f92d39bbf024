#pragma once
// A file rewritten through a replacement: the new content goes to a fresh
// file beside it, which then takes its place in one step, so that a reader
// never meets a half-written file and a failure leaves the former file as
// it was. Paths are UTF-8.
#include <string>

// Creates "<path>.XXXXXX" (the X replaced to make the name unique, see
// VtnTempFile.h), empty, with the access rights of path when path exists,
// else for the owner alone. True with replacement naming it; false when it
// could not be created (replacement then names no created file).
bool VtnCreateReplacementFile(const std::string& path, std::string& replacement);

// Puts replacement in place of path in one step (a file at path goes).
// False when it could not be moved; replacement is then left where it is.
// With freeFormerLater, the storage of a regular file that stood at path is
// given back on a thread of its own after the move: freeing the blocks of a
// large file takes long, and nothing waits for it (should the process end
// first, the system frees them).
bool VtnReplaceFile(const std::string& replacement, const std::string& path, bool freeFormerLater = false);
