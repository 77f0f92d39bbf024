/*
 * Defines the interface's virtual destructor, needed for deletion through a base pointer.
 */
#include "scene/document/VtnTreeCtrl.h"

VtnTreeCtrl::~VtnTreeCtrl() = default;
