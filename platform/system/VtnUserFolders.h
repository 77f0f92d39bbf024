#pragma once
// The per-user folders of the settings: the configuration folder
// ($XDG_CONFIG_HOME, else ~/.config) and the data folder ($XDG_DATA_HOME,
// else ~/.local/share). Relative or empty variables are ignored, as the XDG
// rules ask. Paths are UTF-8; empty when no home is known.
#include <string>

std::string VtnUserConfigFolder();
std::string VtnUserDataFolder();

// Creates the folder and its missing parents for the owner alone (0700);
// true when it exists as a directory afterwards.
bool VtnMakeOwnerFolders(const std::string& path);
