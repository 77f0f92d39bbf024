#pragma once
// Files that belong to the calling user alone: created with mode 0600 and
// never opened through a link at the final component, so a link planted in
// place of a log or a settings file cannot redirect the write. Paths are
// UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Opens for writing, creating the file when missing; appends when append is
// true, otherwise empties the file. Returns the descriptor, or -1.
int VtnOpenOwnerFile(const std::string& path, bool append);

// Creates the file, or empties an existing one, and gives it mode 0600
// whatever the umask. False when it cannot be created.
bool VtnCreateOwnerFile(const std::string& path);

// Writes all bytes, retrying short writes; false on error.
bool VtnWriteAll(int fd, const void* data, size_t length);

// Closes a descriptor of the calls above; false when the close reports an
// error (a write that failed late).
bool VtnCloseFile(int fd);

// As VtnOpenOwnerFile(path, false), as a binary stream for writing; null
// when the file cannot be opened.
FILE* VtnOpenOwnerStream(const std::string& path);

// Creates a new file for the owner alone and opens it as a binary stream for
// writing; an existing file or link of that name is never opened. Null when
// the file cannot be created; exists, when given, then says whether it was
// because something of that name is there already.
FILE* VtnCreateOwnerFileExclusive(const std::string& path, bool* exists = nullptr);

// Appends the bytes of the file at path from offset to its end (the file
// opened for reading, never through a link at the final component) to the
// descriptor. False when the file cannot be opened, the offset cannot be
// reached, or a read or a write fails.
bool VtnCopyFileTail(const std::string& path, uint64_t offset, int fd);
