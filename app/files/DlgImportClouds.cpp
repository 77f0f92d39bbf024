/*
 * Gathers a list of point cloud files and reads them into the document. OK goes through Accept,
 * which checks the reduction target, to LoadClouds, which opens one undo step and calls LoadOne
 * for each file. LoadOne picks a reader by extension and filter; formats that can hold several
 * scans or a group go on to LoadMultiScan or LoadQuarn, which insert their own components. A Run
 * object carries what the files of one import share: the reduction target, an answer already given
 * and a count for the closing notice. Errors are shown per file, so the remaining files are still
 * read.
 */
#include "app/files/DlgImportClouds.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "app/files/VtnFileDispatch.h"
#include "app/files/VtnFilePath.h"
#include "app/files/VtnFileProgress.h"
#include "app/files/VtnFileStrings.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/SoupParser.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnFileDialog.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPoint.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/VtnAsynchronousProgressBar.h"
#include "scene/document/VtnCursor.h"
#include "scene/document/VtnDCompUi.h"
#include "scene/document/UndoScope.h"

namespace {

// The reduction target, in points, used until a setting has been stored.
const unsigned long kDefaultKeep = 6000000;

// The file name extensions the readers cannot reduce (drawn in the normal
// colour; every other line is blue).
const char* const kNotReducible[] = {"3pi", "cdm", "nsd", "iso", "stl", "dxf", "raw", "dms", "qrn"};

std::string Number(long n)
{
    return std::to_string(n);
}

// A one-point scan or a small cloud becomes single point components.
DPoint* MakePoint(const GPointDouble& p)
{
    DPoint* point = new DPoint(new GPointComp(p));
    // Imported points are drawn half as large again as a new DPoint.
    point->m_PointSize *= 1.5f;
    return point;
}

// The read of a camera raw file on a worker. The job owns its cloud and is
// shared with the worker, so a wait given up by a cancel leaves the worker
// nothing freed under it.
struct CdkJob {
    GCloud cloud;
    VtnString path;
    // Set by the worker with error, and looked at by LoadOne only after StartFunction has returned
    // 0.
    bool failed = false;
    E_Exception error;
};

// On the worker: the reader's exception is kept for the user-interface
// thread, which reports it (the worker's task would swallow it).
void ReadCdk(void* argument)
{
    // The argument is a shared_ptr allocated on the heap for this call. Copying it and deleting
    // the holder at once leaves the worker with one reference of its own, which lasts until this
    // function returns.
    auto* holder = static_cast<std::shared_ptr<CdkJob>*>(argument);
    const std::shared_ptr<CdkJob> job = *holder;
    delete holder;
    try {
        job->cloud.LoadCloudCdk(job->path);
    } catch (E_Exception& e) {
        job->error = e;
        job->failed = true;
    }
}

// The scan-file readers' status codes as the exceptions the import shows.
template <class Path>
void ThrowForReadStatus(long status, const Path& file)
{
    // Status 0, like any value outside 1 to 4, returns normally; the callers then test whether
    // they were given a table or group.
    switch (status) {
    case 1:
        throw E_ImpossibleToOpenFile(file);
    case 2:
        throw E_Exception();
    case 3:
        throw E_PrematureEOF(file);
    case 4:
        throw E_VersionFormat();
    default:
        break;
    }
}

}  // namespace

struct DlgImportClouds::Run {
    // Kept for the whole run so that several files of this kind raise the question once.
    int quarnAnswer = 0;  // 0 not asked yet, else VTN_IDYES or VTN_IDNO
    int bothKinds = 0;    // clouds with colours and values
    // The target point count handed to the readers that can reduce; 0 when the reduction is off.
    unsigned long keep = 0;
};

// The target count is restored from the settings, whereas the reduction itself starts switched on
// each time.
DlgImportClouds::DlgImportClouds(DCompTree* doc)
    : VtnDialog(IDD, "Import Clouds"), CIniFile(VtnString("DlgImportCloud")), m_Reduce(1), m_Doc(doc)
{
    m_NbPtToKeep = Load(VtnString("m_NbPtToKeep"), kDefaultKeep, 5);
    TemplateSize(316, 185);
    AddLabel(-1, "Click the Add button to add file to the list below. You can also drag/drop the files from the "
                 "explorer.");
    AddButton(IDC_ADD, "Add...");
    AddButton(IDC_DELETE, "Delete", VtnStyleSameRow);
    AddButton(IDC_DELETE_ALL, "Delete All", VtnStyleSameRow);
    AddListBox(IDC_LIST).Size(560, 200);
    AddCheckBox(IDC_REDUCE, "Reduce the point cloud(s) to keep only the best points with a density as constant as "
                            "possible. With this option, you can load very big point clouds, even if the free RAM "
                            "memory is not sufficient: e.g. a good value for 2Gb memory is between 5M. and 20M.");
    AddEdit(IDC_NB_PT);
    AddLabel(-2, "This reduction is only available on blue files.");
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    OnClicked(IDC_ADD, [this] { OnAdd(); });
    OnClicked(IDC_DELETE, [this] { OnDelete(); });
    OnClicked(IDC_DELETE_ALL, [this] { OnDeleteAll(); });
    OnClicked(IDC_REDUCE, [this] { OnReduce(); });
    DragAcceptFiles([this](const std::vector<std::string>& paths) { OnDropFiles(paths); });
}

bool DlgImportClouds::OnInitDialog()
{
    UpdateData(false);
    RefreshList();
    ShowItem(IDC_NB_PT, true);
    return true;
}

void DlgImportClouds::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_NB_PT, m_NbPtToKeep);
    dx.Check(IDC_REDUCE, m_Reduce);
}

void DlgImportClouds::RefreshList()
{
    // The file list can be filled and loaded without a window, so the methods that change it may
    // get here with no controls to update.
    if (!IsWindow())
        return;
    ResetContent(IDC_LIST);
    for (const std::string& path : m_Files) {
        const int row = AddString(IDC_LIST, path);
        const VtnFilePath parts(path);
        bool reducible = true;
        for (const char* ext : kNotReducible)
            if (parts.ExtIs(ext))
                reducible = false;
        if (reducible)
            SetItemData(IDC_LIST, row, 1);  // drawn blue
    }
    // An empty list leaves nothing to import, so OK follows the list's state after each change.
    EnableItem(IDOK, !m_Files.empty());
}

bool DlgImportClouds::AddFile(const std::string& path, int filter)
{
    // The comparison is on exact text: the same file written in another letter case or through
    // another folder path counts as a second entry.
    for (const std::string& listed : m_Files)
        if (listed == path)
            return false;
    // m_Files and m_Filters are parallel: LoadClouds pairs them by index, so each change to one
    // must be made to the other at the same position.
    m_Files.push_back(path);
    m_Filters.push_back(filter);
    return true;
}

void DlgImportClouds::OnAdd()
{
    VtnFileDialog dialog(true, "ASC", std::string(), OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         VtnFileString(135).ToUtf8());
    dialog.SetTitle(VtnFileString(136).ToUtf8());
    if (dialog.DoModal() != IDOK)
        return;
    // The whole selection shares the one filter that was active when the file dialog closed.
    for (const std::string& path : dialog.GetPathNames())
        AddFile(path, dialog.GetFilterIndex());
    RefreshList();
}

void DlgImportClouds::OnDropFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        const VtnFilePath parts(path);
        if (parts.ExtIs("3pi") || parts.ExtIs("csv")) {
            VtnFileMessage(760, {}, VTN_MB_OK | VTN_MB_ICONWARNING);
            break;
        }
        AddFile(path, 0);
    }
    RefreshList();
}

void DlgImportClouds::OnDelete()
{
    if (!IsWindow())
        return;
    // The row serves directly as the vector index, which relies on RefreshList adding rows in the
    // order of m_Files. With nothing selected the row is negative and nothing is deleted.
    const int row = GetCurSel(IDC_LIST);
    if (row < 0 || row >= static_cast<int>(m_Files.size()))
        return;
    m_Files.erase(m_Files.begin() + row);
    m_Filters.erase(m_Filters.begin() + row);
    RefreshList();
}

void DlgImportClouds::OnDeleteAll()
{
    m_Files.clear();
    m_Filters.clear();
    RefreshList();
}

void DlgImportClouds::OnReduce()
{
    // Reads the edit as well as the check box, so a number already typed is kept in m_NbPtToKeep
    // when the edit is hidden.
    UpdateData(true);
    ShowItem(IDC_NB_PT, m_Reduce != 0);
}

void DlgImportClouds::OnOK()
{
    if (!UpdateData(true))
        return;
    if (Accept())
        EndDialog(IDOK);
}

bool DlgImportClouds::Accept()
{
    if (m_Reduce) {
        // Which targets are questioned or remembered: 500 asks for confirmation and is not stored,
        // 50000 is used without being stored, 6000000 is used and stored, and 200000000 is used
        // but not stored. With the reduction off, the target is neither checked nor stored.
        if (m_NbPtToKeep < 1000) {
            if (VtnFileMessage(759, {Number(static_cast<long>(m_NbPtToKeep))}, VTN_MB_OKCANCEL) != VTN_IDOK)
                return false;
        } else if (m_NbPtToKeep >= 1000000 && m_NbPtToKeep <= 100000000) {
            Save(VtnString("m_NbPtToKeep"), static_cast<int>(m_NbPtToKeep), 5);
        }
    }
    LoadClouds();
    return true;
}

void DlgImportClouds::GiveColors(Run& run, DCloud* comp)
{
    // Shading follows the kind of data in the cloud: 1 has values, 2 has colours, 3 has both. A
    // component with no cloud counts as kind 0 and gets just the random colour.
    comp->SetRandomColor();
    GCloud* cloud = comp->m_Entity;
    const short kind = cloud ? cloud->GetType() : 0;
    if (kind == 2 || kind == 3)
        comp->SetShadingType(REPR_TEXTURED);
    if (kind == 1 || kind == 3) {
        float min = 0.0f, max = 0.0f;
        // The scale spans the range of this cloud's own values, so two clouds of one import can
        // show the same value in different colours.
        cloud->GetGradientRange(min, max);
        ColorGradient* scale = new ColorGradient();
        scale->InitGradient(min, max);
        // The component's previous scale is released before its pointer is overwritten.
        VtnDeleteColorScale(comp->m_ColorScale);
        comp->m_ColorScale = scale;
        // Kind 3 stays textured, with its colour scale ready on the component. It is counted so
        // that LoadClouds can tell the user once, after the last file, instead of once per cloud.
        if (kind == 1)
            comp->SetShadingType(REPR_INSPECTION);
        else
            ++run.bothKinds;
    }
}

void DlgImportClouds::LoadClouds()
{
    if (!m_Doc)
        return;
    VtnCursor wait(VTN_WAIT_CURSOR);
    // Opened before the first file, so that everything inserted by the loop is undone together; it
    // is closed before the view is refreshed.
    UndoScope step(*m_Doc);
    Run run;
    run.keep = m_Reduce ? m_NbPtToKeep : 0;
    // LoadOne catches its own exceptions, so a file that fails does not end the loop.
    for (std::size_t i = 0; i < m_Files.size(); ++i)
        LoadOne(run, m_Files[i], m_Filters[i]);
    if (run.bothKinds)
        VtnFileMessage(369, {}, VTN_MB_OK | VTN_MB_ICONINFORMATION);
    step.Close();
    m_Doc->SetView(4, nullptr, false);
    m_Doc->Invalidate(0);
    m_Doc->RePaint(1);
}

void DlgImportClouds::LoadOne(Run& run, const std::string& path, int filter)
{
    const VtnFilePath parts(path);
    const VtnString file = VtnString::FromUtf8(path.c_str());
    const VtnString base = VtnString::FromUtf8(parts.m_Base.c_str());
    // Owned by this function until it is inserted. Each path that gives it away or deletes it and
    // can still throw must set it to null first, because the handler at the end deletes whatever
    // is left here.
    DCloud* comp = nullptr;
    try {
        comp = new DCloud(new GCloud());
        comp->m_Entity->NormalTableDelete();
        GCloud& cloud = *comp->m_Entity;
        const CloudReader reader = VtnCloudReaderFor(parts.m_Ext, filter);
        std::unique_ptr<Thermometer> progress = VtnFileProgress();
        switch (reader) {
        case CloudReader::Ascii:
            cloud.LoadCloudAscii(file, progress.get(), run.keep, nullptr);
            break;
        case CloudReader::Pts3PINoPose:
            cloud.LoadCloud3PI(file, progress.get(), 0);
            break;
        case CloudReader::Pts3PIPose:
            cloud.LoadCloud3PI(file, progress.get(), 1);
            break;
        case CloudReader::Cslm:
            cloud.LoadCloudCSLM(file, u',', progress.get());
            break;
        case CloudReader::AsciiNXYZ: {
            char layout[] = "NXYZ";
            cloud.LoadCloudAscii(file, progress.get(), run.keep, layout);
            break;
        }
        case CloudReader::Vivid:
            // A failed read is told with the reader's own error, not as an
            // empty file.
            if (cloud.LoadCloudVivid(file) != 0 && cloud.GetNumber() == 0)
                throw E_ImpossibleToOpenFile(file);
            break;
        case CloudReader::Nsd:
            // The flag is needed just for the duration of this read. It is cleared on success and
            // on failure alike; the exception then goes on to the outer handler, which reports it
            // and deletes the component.
            cloud.m_OnDisk = 1;
            cloud.SetFileName(file);
            try {
                cloud.LoadCloudNSDInMemory(0xFFFFFFFFul, false);
            } catch (...) {
                cloud.m_OnDisk = 0;
                throw;
            }
            cloud.m_OnDisk = 0;
            break;
        case CloudReader::Iso:
            cloud.LoadCloudIso(file);
            break;
        case CloudReader::Stl: {
            cloud.LoadCloudSTL(file, progress.get());
            // A binary STL that holds fewer triangles than it declares is still imported with what
            // was read; the message gives both counts, present first.
            uint32_t declared = 0, present = 0;
            if (StlBinaryIsShort(file.m_Wide, declared, present))
                VtnFileMessage(VTN_STR_STL_SHORT, {parts.m_FileName, Number(long(present)), Number(long(declared))},
                               VTN_MB_OK | VTN_MB_ICONINFORMATION);
            break;
        }
        case CloudReader::Dxf:
            cloud.LoadCloudDXF(file);
            break;
        case CloudReader::Raw:
            cloud.LoadCloudRaw(file);
            break;
        case CloudReader::Dmis:
            cloud.LoadCloudDmis(file);
            break;
        case CloudReader::Cdk: {
            Thermometer loading(100u, VtnString("Loading..."), nullptr, progress->m_Callback, false);
            auto job = std::make_shared<CdkJob>();
            job->path = file;
            // The worker receives its own shared_ptr, separate from the local one, so the job
            // outlives whichever side finishes first. A nonzero result means the wait was given
            // up: the job's cloud may still be being written and must not be touched, hence the
            // throw before any use of it.
            if (VtnAsynchronousProgressBar::StartFunction(&loading, &ReadCdk, new std::shared_ptr<CdkJob>(job)) != 0)
                throw E_Escape();
            if (job->failed)
                throw job->error;
            // Exchanging the clouds leaves the component's former, empty cloud in the job, to be
            // freed with the last reference. The normal table is dropped again because the
            // contents now come from the job's cloud, not from the one cleared above.
            GCloud::Swap(cloud, job->cloud);
            cloud.NormalTableDelete();
            // The raw-data kit adds nothing for a file it cannot read: that
            // is a file that could not be read, not an empty one.
            if (cloud.GetNumber() == 0)
                throw E_ImpossibleToOpenFile(file);
            break;
        }
        case CloudReader::Quarn:
            // LoadQuarn builds its own components, so the one prepared above is not needed. The
            // pointer is cleared before the call because LoadQuarn can throw, and the handler
            // would otherwise delete the component a second time.
            delete comp;
            comp = nullptr;
            LoadQuarn(run, path, progress.get());
            return;
        case CloudReader::Pts:
        case CloudReader::Steinbichler:
        case CloudReader::Swb:
        case CloudReader::Swl:
            // As for Quarn, the prepared component is dropped and its pointer cleared first, since
            // LoadMultiScan makes one component per scan and may throw.
            delete comp;
            comp = nullptr;
            LoadMultiScan(run, path, static_cast<int>(reader), progress.get());
            return;
        }
        // Reading is over: the progress is released before the messages and the insertion that
        // follow.
        progress.reset();

        const unsigned long n = cloud.GetNumber();
        if (n == 0) {
            VtnFileMessage(VtnFileString(207) + u"\n\n" + base, VTN_MB_OK | VTN_MB_ICONERROR);
            delete comp;
            return;
        }
        // Clouds of 1 to 9 points can become separate points. Yes turns a 3-point file into three
        // components whose names carry the numbers 1 to 3, while a single point takes the plain
        // base name. No falls through and inserts the cloud as it is.
        if (n < 10 &&
            VtnFileMessage(357, {parts.m_FileName, Number(static_cast<long>(n))}, VTN_MB_YESNO | VTN_MB_ICONQUESTION) == VTN_IDYES) {
            for (unsigned long j = 0; j < n; ++j) {
                DPoint* point = MakePoint(GPointDouble(cloud.GetPoint(j)));
                if (n == 1) {
                    point->SetName(base.m_Wide);
                } else {
                    const VtnString name = VtnFileFormat(VtnFileString(160), {parts.m_Base, Number(long(j + 1))});
                    point->SetName(name.m_Wide);
                }
                m_Doc->CompInsertUndo(point, 0, 0, 0);
            }
            // The points were copied into their own components, so the cloud is no longer needed.
            delete comp;
            return;
        }
        comp->SetName(base.m_Wide);
        DCloud* inserted = comp;
        // Cleared before the insertion: from then on the document has the component, and a later
        // exception must not make the handler delete it.
        comp = nullptr;
        m_Doc->CompInsertUndo(inserted, 0, 0, 0);
        GiveColors(run, inserted);
    } catch (...) {
        // Deleting null is harmless, so this serves failures before and after the component was
        // given away. The function then returns normally and the import goes on.
        delete comp;
        VtnFileMessage(VtnFileErrorText(path), VTN_MB_OK | VTN_MB_ICONERROR);
    }
}

void DlgImportClouds::LoadMultiScan(Run& run, const std::string& path, int reader, Thermometer* progress)
{
    const VtnFilePath parts(path);
    const VtnString file = VtnString::FromUtf8(path.c_str());
    TableSimpleOf<GCloud>* clouds = nullptr;
    long status = 0;
    switch (static_cast<CloudReader>(reader)) {
    case CloudReader::Pts:
        status = GCloud::LoadCloudPts(file, 1, clouds, progress, run.keep);
        break;
    case CloudReader::Steinbichler:
        status = GCloud::LoadCloudSteinbichler(file, 1, clouds, progress, run.keep);
        break;
    case CloudReader::Swb:
        status = GCloud::LoadCloudSWB(file, 1, clouds, progress, run.keep);
        break;
    default:
        status = GCloud::LoadCloudSWL(file, 1, clouds, progress, run.keep);
        break;
    }
    // The table and the clouds not yet handed to a component go with it.
    struct TableGuard {
        // The guard is created after the read but ahead of the status check, so that clouds left
        // in the table by a reader that reports an error are freed when the check throws.
        TableSimpleOf<GCloud>*& table;
        ~TableGuard()
        {
            if (!table)
                return;
            for (unsigned long k = 0; k < table->m_Count; ++k)
                delete (*table)[k];
            delete table;
        }
    } guard{clouds};
    ThrowForReadStatus(status, file);
    if (!clouds)
        return;
    // Scan names are added for these formats except Pts, whose components are told apart by number
    // alone.
    const bool named = static_cast<CloudReader>(reader) != CloudReader::Pts;
    const unsigned long s = clouds->m_Count;
    for (unsigned long k = 0; k < s; ++k) {
        GCloud* cloud = (*clouds)[k];
        if (!cloud)
            continue;
        const unsigned long m = cloud->GetNumber();
        // Taken before the branches below, because the cloud is deleted there when it is empty or
        // has one point.
        const std::string scan = cloud->m_FileName.ToUtf8();
        DComp* comp = nullptr;
        if (m == 0) {
            // The slot is cleared after the delete so that the guard does not free the cloud
            // again; the other branches clear it for the same reason once the cloud is used or
            // handed on.
            delete cloud;
            (*clouds)[k] = nullptr;
            continue;
        }
        if (m == 1) {
            comp = MakePoint(GPointDouble(cloud->GetPoint(0)));
            delete cloud;
        } else {
            DCloud* dc = new DCloud(cloud);
            cloud->NormalTableDelete();
            GiveColors(run, dc);
            comp = dc;
        }
        (*clouds)[k] = nullptr;
        // The number is the scan's place in the table, not a count of those inserted. With base
        // "site" and three scans of which the second is empty, the names begin "site 1" and "site
        // 3"; a scan named "A" in third place gives "site 3 A". A table with one entry gets no
        // number.
        std::string name = parts.m_Base;
        if (s > 1)
            name += " " + Number(static_cast<long>(k + 1));
        if (named && !scan.empty())
            name += " " + scan;
        if (m == 1)
            name += " " + VtnFileString(378).ToUtf8();
        comp->SetName(VtnString::FromUtf8(name.c_str()).m_Wide);
        m_Doc->CompInsertUndo(comp, 0, 0, 0);
    }
}

void DlgImportClouds::LoadQuarn(Run& run, const std::string& path, Thermometer* progress)
{
    (void)run;
    // The answer is stored in the run, so later files of this kind reuse it without asking.
    if (run.quarnAnswer == 0)
        run.quarnAnswer = VtnFileMessage(296, {}, VTN_MB_YESNO | VTN_MB_ICONQUESTION);
    const VtnFilePath parts(path);
    const VtnString file = VtnString::FromUtf8(path.c_str());
    GGroup* group = nullptr;
    const long status = GCloud::LoadQuarn(file, run.quarnAnswer == VTN_IDYES ? 15 : 7, &group, progress);
    // Takes the group before the status is checked, so that a group returned along with an error
    // is freed when the check throws.
    std::unique_ptr<GGroup> groupGuard(group);
    ThrowForReadStatus(status, file);
    DComp* comp = nullptr;
    if (group) {
        // The group leaves its guard for a plain variable, which the DGroup constructor can set to
        // null as it consumes the group.
        GGroup* core = groupGuard.release();
        DGroup* wrapper = new DGroup(core, m_Doc);
        delete core;  // null once consumed
        // A group of one is replaced by its child. The child is removed before the wrapper is
        // deleted, so that it does not go with it.
        if (wrapper->m_Children.m_Count == 1) {
            comp = wrapper->m_Children[0];
            wrapper->Remove(0u);
            delete wrapper;
        } else if (wrapper->m_Children.m_Count == 0) {
            delete wrapper;
        } else {
            comp = wrapper;
        }
    }
    // Reached both when the reader returned no group and when the group turned out empty.
    if (!comp) {
        VtnFileMessage(207, {}, VTN_MB_OK | VTN_MB_ICONERROR);
        return;
    }
    // Uses the file name, where the other readers name their components from the base name.
    comp->SetName(VtnString::FromUtf8(parts.m_FileName.c_str()).m_Wide);
    comp->SetShadingType(m_Doc->m_Representation);
    m_Doc->CompInsertUndo(comp, 0, 0, 0);
}
