#include "app/commands/mesh/DlgCleanSeparate.h"

#include <memory>

#include "app/commands/mesh/DlgCleanAlphaShape.h"
#include "app/commands/mesh/DlgCleanSize.h"
#include "core/mesh/GPolyhedron.h"

DlgCleanSeparate::DlgCleanSeparate(DCompTree& doc) : VtnDialog(IDD, "Clean/Separate Mesh"), m_Document(doc)
{
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
}

DlgCleanSeparate::~DlgCleanSeparate()
{
    delete m_SizeDialog;
    delete m_AlphaDialog;
    if (IsWindow())
        DestroyWindow();
}

DlgCleanSize* DlgCleanSeparate::OpenSizeSelection()
{
    if (m_SizeDialog)
        return m_SizeDialog;
    if (m_SelectMode == 0)
        for (unsigned long i = 0; i < m_Meshes.m_Count; ++i) {
            GPolyhedron* mesh = m_Meshes.GetAt(i);
            for (unsigned long k = 0; k < mesh->m_Triangles.GetCount(); ++k)
                mesh->m_Triangles.GetAt(k)->SetLowBit(0, 1);
        }
    m_SizeDialog = new DlgCleanSize(m_Document, this);
    m_SizeDialog->Create();
    return m_SizeDialog;
}

DlgCleanAlphaShape* DlgCleanSeparate::OpenContourRestrictions()
{
    if (m_AlphaDialog)
        return m_AlphaDialog;
    auto dialog = std::make_unique<DlgCleanAlphaShape>(m_Document, this);
    if (!dialog->Start(nullptr))
        return nullptr;
    dialog->DeleteOnClose();
    m_AlphaDialog = dialog.release();
    return m_AlphaDialog;
}
