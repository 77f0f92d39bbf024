#pragma once
// The file of the loaded program or shared library that holds an address,
// in place of asking Windows for a module's file name.
#include <string>

// Absolute path (UTF-8) of the object whose segments contain address; empty
// when no loaded object contains it.
std::string VtnModulePathOf(const void* address);
