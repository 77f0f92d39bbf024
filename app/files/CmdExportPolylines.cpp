/*
 * Gathers the polylines of the selected components and sets and writes them into one file with the
 * writer chosen by extension. OnExportPolylines supplies the path, and ExportPolylines builds the
 * tables, single polylines first. The ASCII writer takes one flat table, while DXF and IGES take a
 * table of tables that keeps each set apart. With two single polylines and a set of three, ASCII
 * gets one table of five, the others get tables of two and three.
 */
#include "app/files/CmdExportPolylines.h"

#include <memory>

#include "app/files/CmdExportClouds.h"
#include "app/files/VtnFileDispatch.h"
#include "app/files/VtnFilePath.h"
#include "app/files/VtnFileProgress.h"
#include "app/files/VtnFileStrings.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnFileDialog.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/Preference.h"
#include "scene/document/VtnCursor.h"

namespace {

// The polylines of a set component, in order.
void AppendSet(TableSimpleOf<GMultiLine>& out, DSetMultiLine* set)
{
    // A set without a table adds nothing; null entries are left out below.
    if (!set->m_Lines)
        return;
    for (unsigned long i = 0; i < set->m_Lines->m_Count; ++i)
        if (GMultiLine* line = (*set->m_Lines)[i])
            out.RecordNewElm_I(line);
}

}  // namespace

bool CmdExportPolylines::IsEnabled() const
{
    // Either kind of selection is enough, since both end up in the same file.
    return m_Doc && (m_Doc->m_SelMultiLine.m_Count > 0 || m_Doc->m_SelSetMultiLine.m_Count > 0);
}

void CmdExportPolylines::OnExportPolylines()
{
    VtnFileDialog dialog(false, "igs", std::string(), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                         VtnFileString(172).ToUtf8());
    dialog.SetTitle(VtnFileString(173).ToUtf8());
    if (dialog.DoModal() != IDOK)
        return;
    ExportPolylines(dialog.GetPathName());
}

void CmdExportPolylines::ExportPolylines(const std::string& path)
{
    if (!m_Doc)
        return;
    const VtnFilePath parts(path);
    const PolylineWriter writer = VtnPolylineWriterFor(parts.m_Ext);
    if (writer == PolylineWriter::None) {
        VtnTellUnknownExtension(parts.m_Ext);
        return;
    }
    VtnCursor wait(VTN_WAIT_CURSOR);
    const VtnString file = VtnString::FromUtf8(path.c_str());
    TableSimpleOf<GMultiLine> singles;
    // Components without a polyline are skipped, so the writers get no null entry from here.
    for (unsigned long i = 0; i < m_Doc->m_SelMultiLine.m_Count; ++i)
        if (GMultiLine* line = m_Doc->m_SelMultiLine[i]->m_Entity)
            singles.RecordNewElm_I(line);
    std::unique_ptr<Thermometer> progress = VtnFileProgress();
    if (writer == PolylineWriter::Ascii) {
        // The sets are appended to singles itself, which loses the borders between them.
        for (unsigned long i = 0; i < m_Doc->m_SelSetMultiLine.m_Count; ++i)
            AppendSet(singles, m_Doc->m_SelSetMultiLine[i]);
        GMultiLine::SaveAscTable(singles, file, progress.get());
        return;
    }
    // A table of tables: the single polylines first, then each set.
    std::vector<std::unique_ptr<TableSimpleOf<GMultiLine>>> sets;
    TableSimple tables;
    // Recorded even when empty, so the first table is always the one of the single polylines. The
    // address of singles is stored, so singles must outlive the save.
    tables.RecordNewElm_I(&singles);
    for (unsigned long i = 0; i < m_Doc->m_SelSetMultiLine.m_Count; ++i) {
        // Each table is allocated on its own because tables keeps its address: a growing vector
        // moves the unique_ptrs, not the tables they point to.
        sets.push_back(std::make_unique<TableSimpleOf<GMultiLine>>());
        AppendSet(*sets.back(), m_Doc->m_SelSetMultiLine[i]);
        tables.RecordNewElm_I(sets.back().get());
    }
    if (writer == PolylineWriter::Dxf)
        GMultiLine::SaveDxfTable(tables, 1, file, progress.get());
    else
        GMultiLine::SaveIgesTable(tables, 1, PrefGlobal.m_LengthUnit, file, progress.get());
}
