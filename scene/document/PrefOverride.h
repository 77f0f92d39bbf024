#pragma once
// PrefOverride: an integer preference replaced while a command runs (a
// larger display budget, say). What the settings keep is the replaced
// value: a save of the preferences while the override holds writes that
// value, and it is put back when the override ends or is restored.
#include <cstdint>
#include <functional>

#include "scene/VtnDCompApi.h"
#include "scene/document/Preference.h"

class VTNDCOMP_API PrefOverride {
public:
    PrefOverride(Preference& prefs, int32_t Preference::*field, int32_t value);
    ~PrefOverride();
    PrefOverride(const PrefOverride&) = delete;
    PrefOverride& operator=(const PrefOverride&) = delete;

    // Puts the replaced value back now; the end does nothing more.
    void Restore();
    bool Active() const { return m_Active; }
    int32_t Replaced() const { return m_Replaced; }

    // Runs f with every active override of prefs showing the replaced value,
    // and the overrides again after (also when f throws).
    static void WithReplacedValues(Preference& prefs, const std::function<void()>& f);

private:
    Preference& m_Prefs;
    int32_t Preference::*m_Field;
    int32_t m_Replaced;
    bool m_Active;
};
