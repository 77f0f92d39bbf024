#pragma once
// The parts of a chosen file path as the file commands use them: the folder
// (before the last "/", without it), the file name (after it, the whole path
// when there is none), the extension (after the file name's last ".", the
// whole name when it has none) and the base name (before that ".", empty
// when there is none). Extensions compare without regard to case.
#include <string>

struct VtnFilePath {
    explicit VtnFilePath(const std::string& path);

    std::string m_Path;
    std::string m_Folder;
    std::string m_FileName;
    std::string m_Ext;
    std::string m_Base;

    // The extension equals ext (ASCII letters compared without case).
    bool ExtIs(const char* ext) const;

    // The file of one of several objects exported apart:
    // "<folder>/<base><object name><.ext>", the object name without the
    // characters file names cannot hold on the systems the files travel to.
    std::string ObjectFile(const std::string& objectName) const;
};

// ASCII comparison without case.
bool VtnSameNoCase(const std::string& a, const char* b);
// The name without / \ : * ? " < > |.
std::string VtnFileNameChars(const std::string& name);
