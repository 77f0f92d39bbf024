#pragma once
// New files of unique names: the last six characters of the template, which
// must be "XXXXXX", are replaced in place by characters that make a name no
// file has, and the file is created empty, for the owner alone (mode 0600),
// refusing any existing file or link. Paths are UTF-8.
#include <string>

// Creates the file and returns its open read-write descriptor, or -1 (the
// template then names no created file).
int VtnOpenTempFile(std::string& pathTemplate);

// Creates the file and closes it at once: the name stays reserved until it
// is removed. False when no file was created.
bool VtnCreateTempFile(std::string& pathTemplate);
