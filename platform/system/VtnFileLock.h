#pragma once
// Files shared between processes under advisory locks: readers hold a
// shared lock for as long as their stream is open, and a file is removed
// only by whoever gets the exclusive lock at once, so a file that another
// process still reads is never removed under it. The kernel drops a lock
// when its holder closes the file or dies. Neither call follows a link at
// the final component. Paths are UTF-8.
#include <cstdio>
#include <string>

// Opens the file for reading and waits for a shared lock on it; the lock
// lasts until the stream is closed. Null when the file cannot be opened.
FILE* VtnOpenSharedLocked(const std::string& path);

// Removes the file when an exclusive lock on it can be had without waiting,
// that is when no stream opened by VtnOpenSharedLocked holds it; true when
// it was removed.
bool VtnRemoveUnlessLocked(const std::string& path);
