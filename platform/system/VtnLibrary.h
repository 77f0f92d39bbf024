#pragma once
// Loading a shared library at run time and finding its functions, in place
// of LoadLibrary and GetProcAddress. Only absolute paths are loaded, never
// through the library search path.
#include <string>

// The handle of the library at path (UTF-8, absolute), or null when the
// path is relative or the library cannot be loaded. Loaded once per process
// and never unloaded; its symbols stay local to it.
void* VtnLoadLibrary(const std::string& path);
// The address of the exported name, or null.
void* VtnGetProcAddress(void* handle, const char* name);
