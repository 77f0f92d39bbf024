/*
 * Defines the abstract surface's virtual destructor, outside the header.
 */
#include "scene/annotation/DlgPointSurface.h"

DlgPointSurface::~DlgPointSurface() = default;
