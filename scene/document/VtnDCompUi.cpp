/*
 * Default answers for an interface that implements only the pure methods: no string, no rectangle,
 * no move, and a cancelled colour choice without any call to apply.
 */
#include "scene/document/VtnDCompUi.h"

VtnDCompUi::~VtnDCompUi() = default;

bool VtnDCompUi::LoadString(unsigned int, VtnString&)
{
    return false;
}

bool VtnDCompUi::GetWindowRect(VtnWindowHandle, int&, int&, int&, int&)
{
    return false;
}

void VtnDCompUi::MoveWindow(VtnWindowHandle, int, int, int, int) {}

int VtnDCompUi::ChooseColor(unsigned long, int, void (*)(unsigned long, void*), void*)
{
    return VTN_IDCANCEL;
}
