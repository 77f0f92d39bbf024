#pragma once
// Removes a file, or a link itself (never what it names), never a folder:
// unlike std::remove, an empty folder named in place of a file stays. Path
// in UTF-8; false when nothing was removed.
#include <string>

bool VtnRemoveFile(const std::string& path);
