#pragma once
// VtnStepIgesModel: the one reader of IGES and STEP files. OpenCASCADE's
// translators keep process-wide tables, so every read goes through one lock.
#include <string>

#include <TopoDS_Shape.hxx>

class VtnStepIgesModel {
public:
    enum Kind { Iges = 1, Step = 2 };
    // The codes of the modelling library's import.
    enum Result { Read = 0, Unreadable = 1, TranslatorFailure = 2, NothingTransferred = 3 };

    // Reads the file (UTF-8 path) into one shape holding every root
    // transferred; Read, or why not, with the shape left null.
    static Result ReadFile(const std::string& path, Kind kind, TopoDS_Shape& shape);
};
