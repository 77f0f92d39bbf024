#pragma once
// DlgImportSurfaces: the IGES and STEP import command. The user chooses one
// file (Browse or a drop), the conversion options persist in "DlgSettings",
// and OK reads the file through the modelling server into surface sets and
// wires, inserted into the document's CAD group as one undo step.
// ImportFile is the work and runs without a window.
#include <string>
#include <vector>

#include "platform/ui/VtnDialog.h"
#include "scene/document/CIniFile.h"

class DComp;
class DCompTree;
class GGroup;
class Thermometer;

class DlgImportSurfaces : public VtnDialog, public CIniFile {
public:
    enum {
        IDD = 761,
        IDC_BROWSE = 4,
        IDC_LIST = 1189,
        IDC_DEVIATION_GROUP = 2008,
        IDC_DEVIATION = 1230,
        IDC_GLOBAL = 1231,
        IDC_RELATIVE = 1232,
        IDC_ADAPTED = 1233,
        IDC_ONLY_SURF = 1291,
        IDC_TOPOLOGY_GROUP = 2009,
        IDC_AS_IS = 1292,
        IDC_SEW = 1293,
        IDC_LOG = 1400,
    };

    // The reader of the file: the status of the import (the table of
    // Status) and, on success, the new group (owned by the caller).
    using Reader = long (*)(const std::string& path, short format, float deviation, short onlySurfaces,
                            short topology, bool log, GGroup*& result, Thermometer* progress,
                            std::u16string& message);

    explicit DlgImportSurfaces(DCompTree* doc);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnBrowse();
    // The first dropped file becomes the one file; the others are ignored.
    void OnDropFiles(const std::vector<std::string>& paths);
    void SetFile(const std::string& path);
    const std::string& File() const { return m_File; }

    // 1 IGES, 2 STEP from the file name's extension (case ignored), else 0.
    static short FormatOf(const std::string& path);
    // The deviation handed to the reader: the typed value, -0.0005 (relative
    // to the object's size) or 0 (locally adapted).
    float Deviation() const;
    // The message of an import status (empty: none) and whether what was
    // read is inserted.
    static std::u16string StatusMessage(long status, const std::u16string& message, bool& insert);

    // Reads the file into the document's CAD group; one undo step. The
    // inserted component (the single object, or the group of them named
    // after the file), null when nothing was inserted.
    DComp* ImportFile(const std::string& path);

    // The modelling server's import (GSurf::ReadIgesFile / ReadStepFile);
    // tests replace it.
    static Reader& ReaderHook();

    int m_DeviationType;
    int m_OnlySurf;
    float m_NurbsDeviation;
    int m_Topology;
    int m_LogFile;

private:
    void SaveSettings();
    DComp* Insert(GGroup*& core, const std::string& fileName, Thermometer& progress);

    DCompTree* m_Doc;
    std::string m_File;
};
