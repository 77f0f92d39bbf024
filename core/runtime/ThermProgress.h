#pragma once
// ThermProgress: a scoped step reporter on a thermometer (which may be null).
// Each Progress moves the value and raises E_Escape when a cancel has been
// requested; leaving the scope completes the thermometer's range.
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnString.h"

class Thermometer;

class VTNCORE_API ThermProgress {
public:
    Thermometer* m_Thermometer;
    double m_Ratio;  // value units per step
    double m_Base;   // the value when the ratio was last computed

    ThermProgress(Thermometer* thermometer, VtnString title, unsigned int steps);
    ~ThermProgress();
    ThermProgress(const ThermProgress&) = delete;
    ThermProgress& operator=(const ThermProgress&) = delete;

    // mode 1: v steps since the scope began; 2: v more steps; 3: v more
    // value units; 4: v steps from the start; 5: v units from the start.
    void Progress(double v, long mode);
    // Divides what remains of the range into a new number of steps.
    void RecalculateRatio(unsigned int steps);
};
