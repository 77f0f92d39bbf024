#pragma once
// CmdThermometer: the root progress of one command's computation: range 100,
// no owner, the program's progress routine (which shows the gauge, pumps the
// events and turns Escape or Cancel into the cancel flag, so the core raises
// E_Escape), its callback limited to the user-interface thread. Without the
// program (tests, tools) the routine is whatever the application object
// holds, possibly none: progress is then off.
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"

class VTNDCOMP_API CmdThermometer : public Thermometer {
public:
    explicit CmdThermometer(VtnString title = VtnString());
    // The application's progress routine, null when there is none.
    static Thermometer::Callback AppCallback();
};
