#include "scene/annotation/CmdNonMod.h"

#include "scene/document/DCompTree.h"

CmdNonMod::CmdNonMod(DCompTree* doc) : m_OwnerFrame(nullptr), m_Document(doc), m_UndoAllowed(0), m_RedoAllowed(0)
{
    if (doc)
        doc->m_RunningCmds.RecordNewElm_I(this);
}

CmdNonMod::~CmdNonMod()
{
    if (m_Document)
        m_Document->m_RunningCmds.RemoveElm(this, 0);
    m_OwnerFrame = nullptr;
    m_Document = nullptr;
}
