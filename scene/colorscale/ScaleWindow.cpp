/*
 * Defines the interface's virtual destructor out of line, in one translation unit.
 */
#include "scene/colorscale/ScaleWindow.h"

ScaleWindow::~ScaleWindow() = default;
