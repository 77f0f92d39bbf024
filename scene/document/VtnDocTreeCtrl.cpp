/*
 * Supplies the virtual destructor through which implementations are deleted by base pointer.
 */
#include "scene/document/VtnDocTreeCtrl.h"

VtnDocTreeCtrl::~VtnDocTreeCtrl() = default;
