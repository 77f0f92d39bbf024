#pragma once
// InspectionColorsFile: the inspection colours file (".vti"): the project
// file's magic (the float 234567.0, bytes C0 11 65 48) and one colour scale
// block (type 12). The save writes a temporary file made with mkstemp in the
// target's folder and renames it over the target, so that a failed save
// never loses the file it replaces. The reader checks the block against the
// file's size before reading the body.
#include <string>

class ColorGradient;

class InspectionColorsFile {
public:
    enum Result {
        Ok = 0,
        OpenFailed,      // the file (or the temporary file) could not be opened: string 168
        WriteFailed,     // a write failed: string 320
        Interrupted,     // the scale's writer or reader raised: string 139
        MoveFailed,      // the temporary file could not take the target's place: string 321
        NotAScale,       // wrong magic, block type or length: string 226 (error)
        NewerVersion,    // the body's version is unknown: string 225
        ReadFailed       // another failed read: string 226 (warning)
    };

    // Writes scale to path. On MoveFailed, tempPath names the written
    // temporary file, which stays.
    static Result Save(ColorGradient& scale, const std::string& path, std::string* tempPath = nullptr);
    // Reads the scale of path into scale, whose name becomes the path;
    // scale is unchanged unless the result is Ok.
    static Result Read(const std::string& path, ColorGradient& scale);
    // The folder of a path, split at its last '/' or '\' ("." without one).
    static std::string Folder(const std::string& path);
};
