#pragma once
// The mesh export command: the selected meshes written by extension and
// filter, one file per mesh named after it (or, for .msh and VRML, all into
// the chosen file). A mesh shown in its inspection colours is written to
// VRML with those colours on its vertices. ExportMeshes is the work.
#include <functional>
#include <string>

class DCompTree;
class VtnString;

class CmdExportMeshes {
public:
    explicit CmdExportMeshes(DCompTree* doc);

    bool IsEnabled() const;
    void OnExportMeshes();
    void ExportMeshes(const std::string& path, int filter);

    // Where the MDL header's settings file "Dorvel.sav" is kept.
    std::string m_TmpDirectory;
    // The MDL header chosen by hand when the user declines the kept one
    // (ChooseMdlHeader unless replaced); empty for none.
    std::function<std::string()> m_ChooseMdlHeader;
    // The file-open dialog of the header: the chosen file when it is a
    // readable regular file; empty when cancelled or not.
    static std::string ChooseMdlHeader();

    // The header file the settings file names, when both are regular files
    // (the settings file also the user's own and no link); empty otherwise.
    static std::string ReadMdlHeaderName(const std::string& tmpDirectory);

private:
    // The header for one MDL file, after the question; empty for none.
    std::string AskMdlHeader();

    DCompTree* m_Doc;
};
