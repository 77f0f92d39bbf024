/*
 * Turns step counts into positions on a thermometer's range. The constructor offers its title and
 * computes the value units per step, Progress moves the value under the thermometer's lock, and
 * the destructor pushes it to the end. Without a thermometer or a callback, all of these do
 * nothing.
 */
#include "core/runtime/ThermProgress.h"

#include <cmath>

#include "core/runtime/E_Exception.h"
#include "core/runtime/Thermometer.h"

namespace {

// The forwarding callback of a sub-thermometer may run on any thread (it
// only calls its parent's callback where that one is allowed); any other
// callback only on the owner thread.
bool MayCall(const Thermometer& t)
{
    return t.MayCallHere() || t.IsSub();
}

bool HasText(const VtnString& s)
{
    return (s.m_Wide && s.m_Wide[0]) || (s.m_Char && s.m_Char[0]);
}

}  // namespace

ThermProgress::ThermProgress(Thermometer* thermometer, VtnString title, unsigned int steps)
    : m_Thermometer(thermometer), m_Ratio(0.0), m_Base(0.0)
{
    if (!thermometer)
        return;
    if (thermometer->m_Callback) {
        VtnLock lock(thermometer->m_Lock);
        // A title already set stays, unless it is marked as a default.
        if (HasText(title) && (!HasText(thermometer->m_Title) || thermometer->m_DefaultTitle))
            thermometer->m_Title = title;
        if (MayCall(*thermometer))
            thermometer->m_Callback(*thermometer);
    }
    RecalculateRatio(steps);
}

ThermProgress::~ThermProgress()
{
    Thermometer* t = m_Thermometer;
    if (!t || !t->m_Callback)
        return;
    try {
        VtnLock lock(t->m_Lock);
        // A root goes one past its range, which its callback takes as
        // "finished".
        t->m_Value.store(t->IsSub() ? t->m_End : t->m_End + 1.0);
        if (MayCall(*t))
            t->m_Callback(*t);
    } catch (...) {
    }
}

void ThermProgress::RecalculateRatio(unsigned int steps)
{
    Thermometer* t = m_Thermometer;
    if (!t || !t->m_Callback)
        return;
    VtnLock lock(t->m_Lock);
    const double value = t->m_Value.load();
    m_Base = value;
    const double n = steps ? steps : 1;
    // A root's steps share one unit more than its range: from 0 to 100 in 10 steps gives 10.1
    // each, a sub-thermometer from 20 to 50 gives 3.
    m_Ratio = ((t->IsSub() ? t->m_End : t->m_End + 1.0) - value) / n;
}

void ThermProgress::Progress(double v, long mode)
{
    Thermometer* t = m_Thermometer;
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!t || !t->m_Callback || !(v > 0.0))
        return;
    {
        VtnLock lock(t->m_Lock);
        const double value = t->m_Value.load();
        double w;
        switch (mode) {
        case 1: w = m_Base + v * m_Ratio; break;
        case 2: w = value + v * m_Ratio; break;
        case 3: w = value + v; break;
        case 4: w = t->m_Start + v * m_Ratio; break;
        case 5: w = t->m_Start + v; break;
        default: w = value; break;
        }
        // Held at the end without a callback; going past it is left to the destructor.
        if (w > t->m_End) {
            // The callback runs just when the whole part grows: 3.2 to 3.9 is stored silently, 3.9
            // to 4.1 is shown.
            t->m_Value.store(t->m_End);
        } else if (std::trunc(w) > std::trunc(value)) {
            t->m_Value.store(w);
            if (MayCall(*t))
                t->m_Callback(*t);
        } else if (w > value) {
            t->m_Value.store(w);
        }
    }
    // Tested after the lock is released, and also when the value did not move.
    if (t->m_Cancel.load() == 1)
        throw E_Escape();
}
