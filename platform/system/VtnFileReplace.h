#pragma once
// What a safe replacement of a document file needs of the file system: a
// new file of a name nobody can foresee beside the target, the data flushed
// to the disk, the former file's mode, a second name for the former file
// (its backup), and the tests of who may write or read a file. Paths are
// UTF-8.
#include <string>

// Creates a new empty file (exclusively, mode 0600) from a template whose
// characters before the last suffixLength ones are "XXXXXX", replaced in
// place. False when no file was created.
bool VtnCreateUniqueFile(std::string& pathTemplate, int suffixLength);
// Flushes a file's or a folder's data to the disk; false when it cannot.
bool VtnSyncPath(const std::string& path);
// The permission bits of an existing file; false when it does not exist.
bool VtnGetFileMode(const std::string& path, unsigned& mode);
bool VtnSetFileMode(const std::string& path, unsigned mode);
// The mode a new file gets: 0666 less the process's umask.
unsigned VtnNewFileMode();
// True when the file may be written: the system grants it, and its owner,
// when that is the caller, has kept the write bit (the superuser's access
// test would ignore it).
bool VtnIsWritableFile(const std::string& path);
// True when the file can be read by the caller.
bool VtnIsReadableFile(const std::string& path);
// A regular file of the caller's own, not a link.
bool VtnIsOwnRegularFile(const std::string& path);
// Gives the existing file at from the second name to (replacing a file of
// that name), as a hard link, or as a copy where links are refused.
bool VtnLinkOrCopy(const std::string& from, const std::string& to);
