#pragma once
// Loading shared objects at run time, in place of LoadLibrary,
// GetProcAddress and FreeLibrary: by absolute path only, symbols resolved at
// load, kept local to the object.
#include <string>

// The module, or null when it cannot be loaded (the reason in error).
void* VtnLoadLibrary(const std::string& absolutePath, std::string* error = nullptr);
// The address of an exported name, or null.
void* VtnGetProcAddress(void* module, const char* name);
void VtnFreeLibrary(void* module);

// Whether a regular file (folder = false) or a folder (true) belongs to the
// calling user and only that user can change it; a link is refused.
bool VtnOwnedAndWritableByUserOnly(const std::string& path, bool folder);
