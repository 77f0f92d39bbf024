/*
 * Applies the caption and face colours independently, skipping Automatic ones; without a dialog
 * window nothing is set.
 */
#include "platform/ui/ColorButtonB.h"

#include "platform/ui/VtnDialog.h"

void ColorButtonB::SubclassDlgItem(int id, VtnDialog& parent)
{
    if (!parent.IsWindow())
        return;
    if (m_TextColor != Automatic)
        parent.SetItemTextColour(id, m_TextColor);
    if (m_FaceColor != Automatic)
        parent.SetItemFaceColour(id, m_FaceColor);
}
