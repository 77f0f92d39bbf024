#pragma once
// The mesh import command: mesh files chosen in a file dialog are read by
// extension, the pieces of a file kept apart or merged into compound meshes,
// their textures loaded, and every mesh inserted into the document, all of
// one run as one undo step. ImportMeshes is the work, run without a window;
// OnImportMeshes shows the file dialog first.
#include <functional>
#include <string>
#include <vector>

#include "core/runtime/VtnString.h"

class DCompTree;

class CmdImportMeshes {
public:
    explicit CmdImportMeshes(DCompTree* doc);

    void OnImportMeshes();
    void ImportMeshes(const std::vector<std::string>& paths);

    // The compound choice (0 explode, 1 one compound, 2 drop the pieces
    // under m_NbTri triangles, then one compound), asked at the first file
    // of several pieces: the hook may change the two values. Both hooks
    // show their option dialog (DlgCleanCompound, DlgCleanVivid) unless
    // replaced.
    std::function<void(int& compound, long& nbTri)> m_AskCompound;
    int m_Compound = 0;
    long m_NbTri = 100;
    // The VIVID options, asked for each camera file.
    std::function<void(long& cutData, long& deleteLess, long& nbTri)> m_AskVivid;
    long m_VividCutData = 1;
    long m_VividDeleteLess = 0;
    long m_VividNbTri = 100;
    // The notice of triangles left out by a reader (the notification pop-up
    // unless replaced).
    std::function<void(const VtnString& text)> m_Notify;
    // Where the MDL reader puts its work files.
    std::string m_TmpDirectory;

private:
    DCompTree* m_Doc;
};
