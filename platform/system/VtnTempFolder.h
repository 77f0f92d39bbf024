#pragma once
// The temporary folder of the system: a private folder of the calling user
// ("vtn-<uid>", mode 0700) inside the first usable base folder. Every working
// file and trace log lives there, so no other user can plant or read them.
// Paths are UTF-8.
#include <string>
#include <vector>

// Base folders in order of preference: $TMPDIR, $TMP, $TEMP, then "/tmp".
// Unset or empty variables are skipped; backslashes become "/" and final
// separators are dropped.
std::vector<std::string> VtnTempFolderBases();

// "<base>/vtn-<uid>" for the effective user.
std::string VtnUserFolderPath(const std::string& base);

// True when base is an existing directory the caller can read and write and
// its per-user folder exists (created with mode 0700 when missing) as a real
// directory, not a link, owned by the caller, with no group or other access.
bool VtnPrepareUserFolder(const std::string& base);

// The per-user folder of the first usable base; empty when none is usable.
std::string VtnUserTempFolder();
