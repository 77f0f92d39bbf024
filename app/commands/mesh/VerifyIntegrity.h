#pragma once
// VerifyIntegrity: the "Verify Integrity" command (32810). Every selected
// mesh is checked by the core's integrity test and reported on one line
// (numbered from 0) in the modal result dialog, with a note on how to repair
// when a mesh is faulty. Nothing in the document changes.
#include <string>

class DCompTree;

class VerifyIntegrity {
public:
    enum : int { IdsElement = 191, IdsRepairNote = 444, IdsNoMesh = 2244 };
    // The report of the document's selected meshes, lines ended by CR LF.
    static std::string Report(DCompTree& doc);
    // The command: the report shown modally.
    static void Command(DCompTree& doc);
};
