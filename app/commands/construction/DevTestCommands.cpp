/*
 * Each mesh command repeats its selection test, works on a copy of the first selected mesh and
 * hands that copy to the document, so a refused or failed run leaves the document as it was. The
 * report command first builds its text in memory and then writes it to a new file. Update and
 * IsEnabled carry the menu rules and change nothing in the document.
 */
#include "app/commands/construction/DevTestCommands.h"

#include <cstdio>

#include "platform/system/VtnOwnerFile.h"
#include "platform/system/VtnRemoveFile.h"
#include "platform/system/VtnTempFile.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {
// The computations these commands call are not part of the program yet.
constexpr bool kBestFitAvailable = false;
constexpr bool kFeatureLineToolAvailable = false;
}

bool DevTestCommands::IsEnabled(int id, const DCompTree& doc)
{
    switch (id) {
    case ID_OFFSET:
        return doc.m_SelPoly.m_Count == 2;
    case ID_REORG_NORMALS:
        return doc.m_SelPoly.m_Count == 1;
    case ID_REGISTRATION:
        return kBestFitAvailable && doc.m_SelCloud.m_Count >= 2;
    case ID_FEATURE_LINES:
        return kFeatureLineToolAvailable && (doc.m_SelPoly.m_Count == 1 || doc.m_SelSurf.m_Count == 1) &&
               doc.m_SelMultiLine.m_Count <= 1;
    default:
        return true;
    }
}

void DevTestCommands::Update(int id, const DCompTree& doc, VtnCmdUI& ui)
{
    ui.RemoveFromMenu();
    ui.Enable(IsEnabled(id, doc));
}

DPolyhedron* DevTestCommands::ConstrainedOffset(DCompTree& doc, Thermometer* progress)
{
    if (doc.m_SelPoly.m_Count != 2)
        return nullptr;
    DPolyhedron* a = doc.m_SelPoly.GetAt(0);
    DPolyhedron* b = doc.m_SelPoly.GetAt(1);
    if (!a->m_Entity || !b->m_Entity)
        return nullptr;
    // Until CompInsertUndo takes it, the copy belongs to this method alone, so the failure return
    // and the exception path both delete it.
    DPolyhedron* c = new DPolyhedron(*a);
    try {
        if (c->m_Entity->OffsetConstrained(*b->m_Entity, false, 5.0, progress) != 0) {
            delete c;
            return nullptr;
        }
    } catch (...) {
        delete c;
        throw;
    }
    b->DeleteDisplayList();
    c->DeleteDisplayList();
    c->SetName(u"Nouveau");
    // The mark is taken before the insertion and handed to UndoStackMerge after the hiding. A
    // change made outside that pair would not be folded into the same undo step.
    const long mark = doc.UndoStackClear();
    doc.CompInsertUndo(c, 0, 0, 0);
    b->SetInvisible(true, nullptr);
    doc.UndoStackMerge(static_cast<unsigned int>(mark));
    doc.Invalidate(0);
    return c;
}

DPolyhedron* DevTestCommands::ReorganiseNormals(DCompTree& doc)
{
    if (doc.m_SelPoly.m_Count != 1)
        return nullptr;
    DPolyhedron* source = doc.m_SelPoly.GetAt(0);
    if (!source->m_Entity)
        return nullptr;
    DPolyhedron* c = new DPolyhedron(*source);
    GPolyhedron& mesh = *c->m_Entity;
    const unsigned long count = mesh.m_Triangles.GetCount();
    // The count is unsigned, so count - 1 on an empty mesh would wrap to a huge index. With 12
    // triangles the iterators start at 11 and 0.
    if (count > 0)
        // From the last triangle to the first.
        GPolyhedron::ReorgExactNormal(TableIteratorOf<GTriangle1>(&mesh.m_Triangles, count - 1),
                                      TableIteratorOf<GTriangle1>(&mesh.m_Triangles, 0), nullptr);
    c->DeleteDisplayList();
    // Two undo steps: the copy's insertion, then the source's removal.
    doc.CompInsertUndo(c, 0, 0, 0);
    doc.CompMoveInTrash(source, 0);
    doc.Invalidate(0);
    return c;
}

// Each matrix is 12 numbers: 0 to 8 are the rotation, 9 to 11 the translation. Row 1, for
// instance, prints v[3], v[4] and v[5].
std::string DevTestCommands::RegistrationReportText(const double matrices[2][12])
{
    std::string text;
    char line[256];
    for (int m = 0; m < 2; ++m) {
        const double* v = matrices[m];
        for (int row = 0; row < 3; ++row) {
            std::snprintf(line, sizeof line, "%lf\t%lf\t%lf\t\n", v[row * 3], v[row * 3 + 1], v[row * 3 + 2]);
            text += line;
        }
        std::snprintf(line, sizeof line, "translate= %lf, %lf, %lf\n", v[9], v[10], v[11]);
        text += line;
    }
    return text;
}

std::string DevTestCommands::WriteRegistrationReport(const double matrices[2][12], const std::string& folder)
{
    if (folder.empty())
        return {};
    std::string path = folder + "/result-XXXXXX";
    const int fd = VtnOpenTempFile(path);
    if (fd < 0)
        return {};
    const std::string text = RegistrationReportText(matrices);
    const bool written = VtnWriteAll(fd, text.data(), text.size());
    // The close comes first in the test so that the descriptor is released even when the write
    // failed. With the operands swapped, the short circuit would skip it. A half-written file is
    // removed rather than reported.
    if (!VtnCloseFile(fd) || !written) {
        VtnRemoveFile(path);
        return {};
    }
    return path;
}
