#pragma once
// Files that belong to the calling user alone: created with mode 0600 and
// never opened through a link at the final component, so a link planted in
// place of a log or a settings file cannot redirect the write. Paths are
// UTF-8.
#include <cstddef>
#include <string>

// Opens for writing, creating the file when missing; appends when append is
// true, otherwise empties the file. Returns the descriptor, or -1.
int VtnOpenOwnerFile(const std::string& path, bool append);

// Creates the file, or empties an existing one, and gives it mode 0600
// whatever the umask. False when it cannot be created.
bool VtnCreateOwnerFile(const std::string& path);

// Writes all bytes, retrying short writes; false on error.
bool VtnWriteAll(int fd, const void* data, size_t length);
