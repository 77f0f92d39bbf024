#pragma once
// ProgramInfo: what the program answers on the command line without opening
// a window: "--help" (usage, where the settings and the help file are) and
// "--version". Both are answered before the window toolkit starts, so they
// work without a display.
#include <string>
#include <vector>

class ProgramInfo {
public:
    // The program's version line and the core library's.
    static std::string VersionText();
    // The usage; helpFile is the help file found ("" when none).
    static std::string Usage(const std::string& helpFile);
    // When args (the program name first) ask for the usage or the version,
    // the text to print; false otherwise (the program starts).
    static bool Answer(const std::vector<std::string>& args, const std::string& helpFile, std::string& text);
};
