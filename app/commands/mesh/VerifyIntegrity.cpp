/*
 * Checks the selected meshes and shows the findings as one text. The menu handler calls Command,
 * which has Report build the UTF-8 text and then converts it to UTF-16 for the dialog. Report can
 * be used without any dialog of its own, apart from the progress display of each check.
 */
#include "app/commands/mesh/VerifyIntegrity.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/DlgProperties.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"

namespace {

const CmdTextEntry kTexts[] = {
    {VerifyIntegrity::IdsElement, "Element n\xC2\xB0%d -> "},
    {VerifyIntegrity::IdsRepairNote,
     "NOTE: meshes having bad integrity can be repaired with the command\r\n  Mesh -> Merge common border / Convert"},
    {VerifyIntegrity::IdsNoMesh, "This component holds no mesh."},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

}  // namespace

std::string VerifyIntegrity::Report(DCompTree& doc)
{
    const TableSimpleOf<DPolyhedron> meshes(doc.m_SelPoly);
    std::string report;
    int faulty = 0;
    for (unsigned long i = 0; i < meshes.m_Count; ++i) {
        char head[128];
        // The translated prefix serves as the format, so it must hold one integer placeholder. A
        // prefix longer than 127 bytes is cut, not overrun.
        std::snprintf(head, sizeof head, Text(IdsElement).c_str(), int(i));
        report += head;
        const GPolyhedron* mesh = meshes.GetAt(i)->m_Entity;
        if (!mesh) {
            // Nothing to check, nor to repair: said, and the next one.
            report += Text(IdsNoMesh) + "\r\n";
            continue;
        }
        // The check bounds its own text; the report grows as it needs.
        char text[GPolyhedron::BadIntegrityTextSize] = {0};
        long result;
        {
            // The inner block ends the progress display as soon as this mesh is checked, before
            // the next one creates its own.
            CmdThermometer progress;
            result = mesh->BadIntegrity(nullptr, text, &progress, 0);
        }
        // Zero means a sound mesh; another value counts it as faulty and brings the repair note at
        // the end. A component without a mesh has already been passed over, so it does not bring
        // the note.
        if (result != 0) {
            // strnlen keeps the copy inside the buffer even if the text fills it without a
            // terminating zero.
            report += std::string(text, strnlen(text, sizeof text)) + "\r\n";
            ++faulty;
        } else {
            report += "OK\r\n";
        }
    }
    if (faulty > 0)
        report += "\r\n" + Text(IdsRepairNote);
    return report;
}

void VerifyIntegrity::Command(DCompTree& doc)
{
    DlgProperties shown(nullptr);
    const VtnString text = VtnString::FromUtf8(Report(doc).c_str());
    // A null wide pointer becomes an empty text, since a string cannot be built from null.
    shown.text = text.m_Wide ? std::u16string(text.m_Wide) : std::u16string();
    shown.DoModal();
}

namespace {

void OnVerifyIntegrity(WndChild& child) { VerifyIntegrity::Command(*child.GetTree()); }

void OnUpdateVerifyIntegrity(WndChild& child, VtnCmdUI& ui) { ui.Enable(child.GetTree()->m_SelPoly.m_Count > 0); }

const CommandRegistration s_VerifyIntegrity(32810, &OnVerifyIntegrity, &OnUpdateVerifyIntegrity);

}  // namespace
