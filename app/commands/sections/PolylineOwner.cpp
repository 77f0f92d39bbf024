/*
 * Searches the group tree depth first, in child order, and stops at the first component that holds
 * the polyline. The match is by address, so a copy with the same points is not found.
 */
#include "app/commands/sections/PolylineOwner.h"

#include "core/polyline/GMultiLine.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

DComp* PolylineOwner::Find(DCompTree& doc, const GMultiLine* line)
{
    if (!line || !doc.m_Root)
        return nullptr;
    return Find(doc, *doc.m_Root, line);
}

DComp* PolylineOwner::Find(DCompTree& doc, DGroup& group, const GMultiLine* line)
{
    for (unsigned long i = 0; i < group.m_Children.m_Count; ++i) {
        DComp* c = group.m_Children.GetAt(i);
        // Tested at every level of the recursion, so neither of these two groups is entered
        // wherever it hangs in the tree.
        if (c == doc.m_GroupTemp || c == doc.m_GroupTrash)
            continue;
        if (auto* l = dynamic_cast<DMultiLine*>(c); l && l->m_Entity == line)
            return l;
        if (auto* s = dynamic_cast<DSetMultiLine*>(c); s && s->m_Lines)
            for (unsigned long k = 0; k < s->m_Lines->m_Count; ++k)
                if (s->m_Lines->GetAt(k) == line)
                    return s;
        if (auto* g = dynamic_cast<DGroup*>(c))
            if (DComp* found = Find(doc, *g, line))
                return found;
    }
    return nullptr;
}
