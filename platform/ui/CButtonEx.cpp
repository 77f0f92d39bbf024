/*
 * Sets the item's caption colour, provided the dialog already has its window.
 */
#include "platform/ui/CButtonEx.h"

#include "platform/ui/VtnDialog.h"

void CButtonEx::SubclassDlgItem(int id, VtnDialog& parent)
{
    if (parent.IsWindow())
        parent.SetItemTextColour(id, m_Color);
}
