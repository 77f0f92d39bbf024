/*
 * Imports one IGES or STEP file into the document through a replaceable reader function. The
 * dialog loads its options when constructed; OK closes it, stores them and calls ImportFile, which
 * also works without a window. ImportFile runs the reader, lets StatusMessage decide what to tell
 * the user and whether to go on, and passes the resulting group to Insert. Insert names and
 * prepares each object, then adds a single object or a group as one undo step. Reading and
 * inserting each take half of one progress bar.
 */
#include "app/files/DlgImportSurfaces.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/files/VtnFilePath.h"
#include "app/files/VtnFileStrings.h"
#include "core/measure/GSurf.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/Thermometer.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnFileDialog.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSurf.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnCursor.h"
#include "scene/document/VtnDCompUi.h"

namespace {

const char16_t kSection[] = u"DlgSettings";

// The modelling server's import. The options the stand-in library does not
// use still travel: the log request as the first text, the two flags as
// the two numbers.
long ServerRead(const std::string& path, short format, float deviation, short onlySurfaces, short topology,
                bool log, GGroup*& result, Thermometer* progress, std::u16string& message)
{
    // Zeroed so that the message comes out empty when the reader writes no text; it is copied to
    // the caller's string before the buffer goes away.
    char16_t error[201] = {0};
    const VtnString file = VtnString::FromUtf8(path.c_str());
    const VtnString logName(log ? u"?" : u"");
    // Format 1 is IGES and everything else is read as STEP, so an unknown format has to be turned
    // away beforehand, as ImportFile does.
    const long status = format == 1
                            ? GSurf::ReadIgesFile(file, logName, VtnString(), VtnString(), deviation, onlySurfaces,
                                                  topology, result, progress, error)
                            : GSurf::ReadStepFile(file, logName, VtnString(), VtnString(), deviation, onlySurfaces,
                                                  topology, result, progress, error);
    message = error;
    return status;
}

VtnString Text(const std::string& utf8)
{
    return VtnString::FromUtf8(utf8.c_str());
}

}  // namespace

DlgImportSurfaces::Reader& DlgImportSurfaces::ReaderHook()
{
    // Returned by reference, so assigning to the result replaces the reader for later imports;
    // ImportFile looks it up at each call.
    static Reader reader = &ServerRead;
    return reader;
}

DlgImportSurfaces::DlgImportSurfaces(DCompTree* doc)
    : VtnDialog(IDD, "Import IGES - STEP"), CIniFile(VtnString(kSection)), m_Doc(doc)
{
    m_DeviationType = int(Load(VtnString("m_DeviationType"), 0L, 5));
    m_OnlySurf = int(Load(VtnString("m_OnlySurf"), 0L, 5));
    m_NurbsDeviation = float(Load(VtnString("m_NurbsDeviation"), 0.05f, 5));
    m_Topology = int(Load(VtnString("m_Topology"), 0L, 5));
    m_LogFile = int(Load(VtnString("m_LogFile"), 0L, 5));
    // Stored numbers may lie outside the button groups, which have three and two choices: a stored
    // deviation type of 7 becomes 2.
    m_DeviationType = std::clamp(m_DeviationType, 0, 2);
    m_Topology = std::clamp(m_Topology, 0, 1);
    // The finite test is needed besides the sign test, because a NaN compares false with 0 and
    // would slip through the latter.
    if (!std::isfinite(m_NurbsDeviation) || m_NurbsDeviation <= 0.0f)
        m_NurbsDeviation = 0.05f;

    TemplateSize(300, 190);
    AddLabel(-1, "Click the Browse to select the file to import. You can also drag/drop the file from the "
                 "explorer.");
    AddListBox(IDC_LIST).Size(460, 40);
    AddButton(IDC_BROWSE, "Browse...", VtnStyleSameRow);
    AddGroupBox(IDC_DEVIATION_GROUP, "Conversion deviation error");
    AddEdit(IDC_DEVIATION, 0, IDC_DEVIATION_GROUP);
    AddRadio(IDC_GLOBAL, "Global deviation value", VtnStyleGroup, IDC_DEVIATION_GROUP);
    AddRadio(IDC_RELATIVE, "Depending on the size of the object", 0, IDC_DEVIATION_GROUP);
    AddRadio(IDC_ADAPTED, "Locally adapted to the shape. ", 0, IDC_DEVIATION_GROUP);
    AddCheckBox(IDC_ONLY_SURF, "Keep only surfaces (delete points, lines and curves)");
    AddGroupBox(IDC_TOPOLOGY_GROUP, "Topology reconstruction");
    AddRadio(IDC_AS_IS, "Import as is (more rapid - need manual grouping)", VtnStyleGroup, IDC_TOPOLOGY_GROUP);
    AddRadio(IDC_SEW, "Try to sew surfaces and rebuild topology", 0, IDC_TOPOLOGY_GROUP);
    AddCheckBox(IDC_LOG, "Create a .Log file");
    AddButton(IDOK, "OK", VtnStyleDefault | VtnStyleDisabled);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    OnClicked(IDC_BROWSE, [this] { OnBrowse(); });
    // The typed value counts for the global choice alone; Deviation ignores it for the other two,
    // so the edit is hidden with them.
    OnClicked(IDC_GLOBAL, [this] { ShowItem(IDC_DEVIATION, true); });
    OnClicked(IDC_RELATIVE, [this] { ShowItem(IDC_DEVIATION, false); });
    OnClicked(IDC_ADAPTED, [this] { ShowItem(IDC_DEVIATION, false); });
    DragAcceptFiles([this](const std::vector<std::string>& paths) { OnDropFiles(paths); });
}

bool DlgImportSurfaces::OnInitDialog()
{
    UpdateData(false);
    // The conversion deviation stays out of the user's way: the modelling
    // server chooses it.
    for (int id : {int(IDC_DEVIATION_GROUP), int(IDC_DEVIATION), int(IDC_GLOBAL), int(IDC_RELATIVE), int(IDC_ADAPTED)})
        ShowItem(id, false);
    ResetContent(IDC_LIST);
    // A file given to SetFile before the window existed is shown here, and OK is enabled to match.
    if (!m_File.empty())
        AddString(IDC_LIST, m_File);
    EnableItem(IDOK, !m_File.empty());
    return true;
}

void DlgImportSurfaces::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_DEVIATION, m_NurbsDeviation);
    dx.Radio(IDC_GLOBAL, m_DeviationType);
    dx.Check(IDC_ONLY_SURF, m_OnlySurf);
    dx.Radio(IDC_AS_IS, m_Topology);
    dx.Check(IDC_LOG, m_LogFile);
}

void DlgImportSurfaces::SetFile(const std::string& path)
{
    // Stored before the window test, so that a path can be set ahead of DoModal. The list shows
    // one path at most: a new one replaces the old.
    m_File = path;
    if (!IsWindow())
        return;
    ResetContent(IDC_LIST);
    AddString(IDC_LIST, path);
    EnableItem(IDOK, true);
}

void DlgImportSurfaces::OnBrowse()
{
    try {
        VtnFileDialog dialog(true, "igs", std::string(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                             VtnFileString(194).ToUtf8());
        dialog.SetTitle(VtnFileString(195).ToUtf8());
        if (dialog.DoModal() != IDOK)
            return;
        SetFile(dialog.GetPathName());
    } catch (...) {
        // Any exception from the file dialog ends in this message, and the file chosen earlier
        // stays selected.
        VtnFileMessage(139, {}, VTN_MB_OK);
    }
}

void DlgImportSurfaces::OnDropFiles(const std::vector<std::string>& paths)
{
    // One file is imported per run, so the rest of a multiple drop is ignored.
    if (!paths.empty())
        SetFile(paths.front());
}

short DlgImportSurfaces::FormatOf(const std::string& path)
{
    const VtnFilePath parts(path);
    if (parts.ExtIs("igs") || parts.ExtIs("iges"))
        return 1;
    if (parts.ExtIs("stp") || parts.ExtIs("step"))
        return 2;
    // ImportFile takes 0 as a format it cannot read and returns null without calling the reader.
    return 0;
}

float DlgImportSurfaces::Deviation() const
{
    // One number carries both the mode and the value: type 0 passes the user's figure, type 1 a
    // fixed negative one and type 2 zero. This is why the constructor replaces a stored value that
    // is zero or negative by 0.05: as a global deviation it would look like one of the other
    // modes.
    switch (m_DeviationType) {
    case 1:
        return -0.0005f;
    case 2:
        return 0.0f;
    default:
        return m_NurbsDeviation;
    }
}

std::u16string DlgImportSurfaces::StatusMessage(long status, const std::u16string& message, bool& insert)
{
    // Insertion has to be allowed explicitly. Status 12 shows a message and still inserts, a
    // status not listed inserts silently, and the others show their text and stop.
    insert = false;
    switch (status) {
    case 1:
    case 3:
        return VtnFileString(200).m_Wide;
    case 2:
        // The modelling library's 2 is a failed translation, not a folder.
        return VtnFileString(202).m_Wide;
    case 4:
    case 5:
    case 6:
    case 7:
        return VtnFileString(202).m_Wide;
    case 8:
        // The one case that shows the reader's own text, as filled in by ServerRead.
        return message;
    case 9:
        return VtnFileString(203).m_Wide;
    case 10:
        return VtnFileString(204).m_Wide;
    case 11:
        return VtnFileString(205).m_Wide;
    case 12:
        insert = true;
        return VtnFileString(206).m_Wide;
    case 13:
        return VtnFileString(207).m_Wide;
    default:
        insert = true;
        return std::u16string();
    }
}

void DlgImportSurfaces::SaveSettings()
{
    Save(VtnString("m_DeviationType"), m_DeviationType, 5);
    Save(VtnString("m_OnlySurf"), m_OnlySurf, 5);
    Save(VtnString("m_NurbsDeviation"), m_NurbsDeviation, 5);
    Save(VtnString("m_Topology"), m_Topology, 5);
    Save(VtnString("m_LogFile"), m_LogFile, 5);
}

void DlgImportSurfaces::OnOK()
{
    if (!UpdateData(true))
        return;
    // The dialog is ended before the import starts; the members already hold the values read by
    // UpdateData. The options are stored whether or not a file was chosen, and whatever the
    // import's outcome.
    EndDialog(IDOK);
    SaveSettings();
    if (!m_File.empty())
        ImportFile(m_File);
}

DComp* DlgImportSurfaces::ImportFile(const std::string& path)
{
    if (!m_Doc)
        return nullptr;
    const VtnFilePath parts(path);
    const short format = FormatOf(path);
    if (format == 0)
        return nullptr;
    GGroup* core = nullptr;
    try {
        VtnCursor wait(VTN_WAIT_CURSOR);
        CmdThermometer root(VtnFileFormat(VtnFileString(1070), {parts.m_FileName}));
        std::u16string message;
        long status = 0;
        {
            // Takes the first half of the progress. The inner block ends this part before Insert
            // opens the second half on the same root.
            Thermometer reading(0.5f, 0, &root);
            status = ReaderHook()(path, format, Deviation(), short(m_OnlySurf), short(m_Topology), m_LogFile != 0,
                                  core, &reading, message);
        }
        // Ownership moves to the smart pointer and core is cleared, so the handlers below do not
        // delete the group twice. When the status forbids insertion, the early return frees it.
        std::unique_ptr<GGroup> owned(core);
        core = nullptr;
        bool insert = false;
        const std::u16string text = StatusMessage(status, message, insert);
        if (!text.empty())
            VtnFileMessage(VtnString(text.c_str()), VTN_MB_OK | VTN_MB_ICONERROR);
        if (!insert)
            return nullptr;
        // Insert takes its argument by reference and sets it to null, so the group has to be in a
        // named pointer.
        GGroup* group = owned.release();
        return Insert(group, parts.m_FileName, root);
    } catch (const E_Escape&) {
        // A cancel ends quietly, while other exceptions are shown to the user. Both handlers also
        // cover what Insert throws; core matters here if the reader failed after setting it.
        delete core;
        return nullptr;
    } catch (...) {
        delete core;
        CmdFailure::ShowCurrent();
        return nullptr;
    }
}

DComp* DlgImportSurfaces::Insert(GGroup*& core, const std::string& fileName, Thermometer& root)
{
    // A status that allows insertion does not promise a group, so a null one is reported like an
    // empty one.
    if (!core) {
        VtnFileMessage(207, {}, VTN_MB_OK | VTN_MB_ICONERROR);
        return nullptr;
    }
    // Held by a smart pointer so that the early return and any exception below free the wrapper
    // with the children still in it.
    std::unique_ptr<DGroup> wrapper(new DGroup(core, m_Doc));
    delete core;  // null once consumed
    core = nullptr;
    const unsigned long count = wrapper->m_Children.m_Count;
    if (count == 0) {
        VtnFileMessage(207, {}, VTN_MB_OK | VTN_MB_ICONERROR);
        return nullptr;
    }
    // Surface sets take most of the time (their display tables); the other
    // objects share a tenth.
    unsigned long surfaces = 0;
    for (unsigned long i = 0; i < count; ++i)
        if (dynamic_cast<DSurf*>(wrapper->m_Children[i]))
            ++surfaces;
    const unsigned long others = count - surfaces;
    // The shares add up to 1 over all objects. With 3 surface sets and 2 others, each set gets 0.9
    // / 3 = 0.3 and each other object 0.1 / 2 = 0.05; with 4 sets alone, each gets 0.25. The tests
    // for zero also prevent a division by zero.
    const float surfaceShare = surfaces ? (others ? 0.9f : 1.0f) / float(surfaces) : 0.0f;
    const float otherShare = others ? (surfaces ? 0.1f : 1.0f) / float(others) : 0.0f;

    Thermometer rest(0.5f, 0, &root);
    // A file name without a base part is used whole, so that the objects still get a name before
    // their number.
    const VtnString base = Text(VtnFilePath(fileName).m_Base.empty() ? fileName : VtnFilePath(fileName).m_Base);
    UndoScope step(*m_Doc);
    // Each object leaves the group as it is made ready, so that an Undo of
    // the insertion takes it out of the document rather than back into a
    // holding group.
    std::vector<std::unique_ptr<DComp>> taken;
    // The tree stays detached while the objects are prepared, so it must be reattached on both
    // ways out: in the handler before the exception goes on, and after the loop.
    VtnWndTree* tree = m_Doc->DetachTree();
    try {
        // Works on child 0 each time, since removing it moves the next one up; the removal is also
        // what ends the loop. k just supplies the running number, giving "part 1", "part 2" for a
        // file with base "part".
        for (unsigned long k = 1; wrapper->m_Children.m_Count > 0; ++k) {
            DComp* c = wrapper->m_Children[0];
            // Core objects carry no names: each is named after the file
            // with its running number.
            c->SetName(Text(base.ToUtf8() + " " + std::to_string(k)).m_Wide);
            const bool surface = dynamic_cast<DSurf*>(c) != nullptr;
            Thermometer part(surface ? surfaceShare : otherShare, 0, &rest);
            if (surface)
                c->SetShadingType(REPR_SMOOTH_WIRE);
            else if (dynamic_cast<DPolyhedron*>(c))
                c->SetShadingType(REPR_SMOOTH);
            else
                c->SetShadingType(RepresentationType(m_Doc->m_Representation));
            // Done while the wrapper still owns the object. If this throws, the wrapper frees it
            // with the remaining children, and taken frees those already removed.
            m_Doc->DisplayImmediately(*c, false);
            wrapper->Remove(0u);
            taken.emplace_back(c);
        }
    } catch (...) {
        m_Doc->ReattachTree(tree);
        throw;
    }
    m_Doc->ReattachTree(tree);

    DComp* result = nullptr;
    // A lone object is inserted by itself and the emptied wrapper is dropped; several go back into
    // the wrapper, which is then inserted as their group.
    if (taken.size() == 1) {
        result = taken[0].release();
        wrapper.reset();
    } else {
        for (std::unique_ptr<DComp>& c : taken)
            wrapper->Insert(c.release(), 0);
        result = wrapper.release();
    }
    // The inserted component bears the file's name. For a lone object this replaces the numbered
    // name given in the loop, while in a group the children keep theirs.
    result->SetName(Text(fileName).m_Wide);
    m_Doc->CompInsertUndo(result, 0, m_Doc->m_GroupCAD, 3, 1);
    // The undo step is closed once the insertion is complete, before the view is adjusted and
    // repainted.
    step.Close();
    m_Doc->SetView(4, nullptr, false);
    m_Doc->RePaint(3);
    return result;
}
