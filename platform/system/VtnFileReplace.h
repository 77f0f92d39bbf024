#pragma once
// What a safe replacement of a document file needs of the file system: a
// new file of a name nobody can foresee beside the target, the data flushed
// to the disk, the former file's mode, a second name for the former file
// (its backup), and the tests of who may write or read a file. Paths are
// UTF-8.
#include <functional>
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

// The file a path names: a symbolic link (or a chain of them) is followed to
// its target, so that replacing the file keeps the link; any other path, and
// a link whose target cannot be resolved, comes back as it is.
std::string VtnLinkTarget(const std::string& path);

// How a replacement through a temporary file ended.
struct VtnReplaceOutcome {
    enum Stage {
        Replaced,      // the target holds the new data
        NoTemporary,   // no file could be made beside the target
        WriteFailed,   // the writer failed (its result in writeResult); nothing kept
        NotSynced,     // the data could not be flushed to the disk; nothing kept
        BackupFailed,  // the backup could not be made; the target untouched, nothing kept
        NotReplaced,   // the target cannot be replaced; the data stay in temporary
    };
    Stage stage = NoTemporary;
    int writeResult = 0;
    bool backupMade = false;
    std::string target;     // the file replaced: path with its links followed
    std::string temporary;  // the file that holds the data when NotReplaced
};

// Gives the file at target (see VtnLinkTarget) new content: write fills a
// new file beside it (its path given, 0 returned on success), which is
// flushed, takes the former file's mode (or a new file's), and is renamed
// over the target. With backup, an existing target is first kept as target
// + "bak"; when that fails the save stops there. A read-only target counts
// as one that cannot be replaced. A writer's exception removes the new file
// and goes on to the caller.
VtnReplaceOutcome VtnReplaceFile(const std::string& target, bool backup,
                                 const std::function<int(const std::string& temporary)>& write);
