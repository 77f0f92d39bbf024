#pragma once
// DlgImportClouds: the cloud import command. The user gathers files in a list
// (each with the 1-based index of the file-type filter chosen when it was
// added, 0 for a dropped file), may ask the readers to reduce the clouds to a
// point count, and OK reads every file into the document as one undo step.
// LoadClouds is the work and runs without a window.
#include <string>
#include <vector>

#include "platform/ui/VtnDialog.h"
#include "scene/document/CIniFile.h"

class DCloud;
class DComp;
class DCompTree;
class GCloud;
class Thermometer;

class DlgImportClouds : public VtnDialog, public CIniFile {
public:
    enum {
        IDD = 760,
        IDC_ADD = 4,
        IDC_DELETE = 3,
        IDC_DELETE_ALL = 5,
        IDC_LIST = 1189,
        IDC_REDUCE = 1610,
        IDC_NB_PT = 1529,
    };

    explicit DlgImportClouds(DCompTree* doc);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    // The list: a path already listed (same text) is skipped; true when added.
    bool AddFile(const std::string& path, int filter);
    // Add...: the file dialog's paths under its chosen filter.
    void OnAdd();
    // Dropped files, in order; a ".csv" or ".3pi" file stops the drop with
    // string 760 (the files before it stay listed).
    void OnDropFiles(const std::vector<std::string>& paths);
    void OnDelete();
    void OnDeleteAll();
    void OnReduce();

    // OK's decision once the controls are read: false keeps the dialog open
    // (the user cancelled the small-target question). Stores the target when
    // it lies in the range worth keeping, then loads.
    bool Accept();

    // Reads every listed file into the document; one undo step.
    void LoadClouds();

    const std::vector<std::string>& Files() const { return m_Files; }
    const std::vector<int>& Filters() const { return m_Filters; }

    unsigned long m_NbPtToKeep;
    int m_Reduce;

private:
    struct Run;
    void LoadOne(Run& run, const std::string& path, int filter);
    void LoadMultiScan(Run& run, const std::string& path, int reader, Thermometer* progress);
    void LoadQuarn(Run& run, const std::string& path, Thermometer* progress);
    void GiveColors(Run& run, DCloud* comp);
    void RefreshList();

    DCompTree* m_Doc;
    std::vector<std::string> m_Files;
    std::vector<int> m_Filters;
};
