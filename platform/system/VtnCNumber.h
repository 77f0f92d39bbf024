#pragma once
// Numbers as text in the C conventions (decimal point, no grouping) whatever
// locale the user interface set: settings and files must read the same on
// every machine.
#include <cstddef>
#include <string>

// strtod in the "C" locale.
double VtnStrtodC(const char* text, char** end);
// snprintf in the "C" locale, for one double or one long argument.
std::string VtnFormatDoubleC(const char* format, double value);
