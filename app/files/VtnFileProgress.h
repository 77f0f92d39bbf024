#pragma once
// The progress of a file command: a root thermometer of range 100 with the
// default title and the main window's progress routine (none without the
// program's application object).
#include <memory>

#include "core/runtime/Thermometer.h"

std::unique_ptr<Thermometer> VtnFileProgress();
