#include "platform/ui/ColorButtonB.h"

#include "platform/ui/VtnDialog.h"

void ColorButtonB::SubclassDlgItem(int id, VtnDialog& parent)
{
    if (parent.IsWindow() && m_TextColor != Automatic)
        parent.SetItemTextColour(id, m_TextColor);
}
