/*
 * Reads polyline files and inserts one component per file: a point, a polyline or a set, depending
 * on what the file holds. OnImportPolylines supplies the paths, and ImportPolylines does the
 * reading and inserting within one undo step. Ownership moves from the reader's table to the
 * component and then to the document, and each pointer is cleared as it is handed on, so the error
 * path frees only what is still held. A failed file is reported and the next one is read.
 */
#include "app/files/CmdImportPolylines.h"

#include "app/files/VtnFileDispatch.h"
#include "app/files/VtnFilePath.h"
#include "app/files/VtnFileStrings.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnFileDialog.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/VtnCursor.h"
#include "scene/document/VtnDCompUi.h"
#include "scene/document/UndoScope.h"

void CmdImportPolylines::OnImportPolylines()
{
    VtnFileDialog dialog(true, "asc", std::string(), OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         VtnFileString(144).ToUtf8());
    dialog.SetTitle(VtnFileString(145).ToUtf8());
    if (dialog.DoModal() != IDOK)
        return;
    ImportPolylines(dialog.GetPathNames());
}

void CmdImportPolylines::ImportPolylines(const std::vector<std::string>& paths)
{
    if (!m_Doc)
        return;
    VtnCursor wait(VTN_WAIT_CURSOR);
    UndoScope step(*m_Doc);
    for (const std::string& path : paths) {
        const VtnFilePath parts(path);
        const VtnString file = VtnString::FromUtf8(path.c_str());
        // Declared outside the try block, with comp, so that the handler can see what is still
        // owned.
        TableSimpleOf<GMultiLine>* lines = nullptr;
        DComp* comp = nullptr;
        try {
            switch (VtnPolylineReaderFor(parts.m_Ext)) {
            case PolylineReader::Dxf:
                lines = GMultiLine::LoadDXF(file);
                break;
            case PolylineReader::Mli:
                lines = GMultiLine::LoadMliTable(file, nullptr);
                break;
            case PolylineReader::Ascii:
                lines = GMultiLine::LoadAscii(file, 1);
                break;
            }
            if (!lines)
                continue;
            // Null entries are left out.
            for (unsigned long i = lines->m_Count; i-- > 0;)
                if (!(*lines)[i])
                    lines->RemoveElm(i, 1);
            // A table left without polylines is freed here, and the file adds no component.
            if (lines->m_Count == 0) {
                delete lines;
                lines = nullptr;
                continue;
            }
            if (lines->m_Count == 1) {
                GMultiLine* line = (*lines)[0];
                // Frees the table only; the polyline taken from it lives on and is used below.
                delete lines;
                lines = nullptr;
                // A polyline of a single vertex becomes a point component. The point is built from
                // the vertex's coordinates first, and then the polyline is deleted.
                if (line->GetNumber() == 1) {
                    comp = new DPoint(new GPointComp(GPointDouble(*line->GetElm(0))));
                    delete line;
                } else {
                    comp = new DMultiLine(line);
                }
            } else {
                // The set takes the table and its polylines.
                TableSimpleOf<GMultiLine>* owned = lines;
                // Cleared before the constructor runs, so the handler cannot free a table that the
                // set may already hold.
                lines = nullptr;
                comp = new DSetMultiLine(owned);
            }
            comp->SetName(VtnString::FromUtf8(parts.m_FileName.c_str()).m_Wide);
            DComp* inserted = comp;
            // Cleared before the insertion for the same reason: from that call on the component is
            // no longer this method's to delete.
            comp = nullptr;
            m_Doc->CompInsertUndo(inserted, 0, 0, 0);
        } catch (...) {
            // Still set only when the failure came before the table was handed on, so its
            // polylines go with it.
            if (lines) {
                for (unsigned long i = 0; i < lines->m_Count; ++i)
                    delete (*lines)[i];
                delete lines;
            }
            delete comp;
            VtnFileMessage(VtnFileErrorText(path), VTN_MB_OK | VTN_MB_ICONERROR);
        }
    }
    // Ends the undo step after the last file, ahead of the redraw.
    step.Close();
    m_Doc->SetView(4, nullptr, false);
    m_Doc->Invalidate(0);
    m_Doc->RePaint(1);
}
