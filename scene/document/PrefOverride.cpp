/*
 * Replaces integer preferences for the life of an object and keeps the active replacements in one
 * list, in order of construction. Restore() or the destructor puts the old value back, while
 * WithReplacedValues() lifts the replacements just for one call. Overrides of the same field must
 * end latest first.
 */
#include "scene/document/PrefOverride.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

std::vector<PrefOverride*>& Overrides()
{
    static std::vector<PrefOverride*> overrides;
    return overrides;
}

}  // namespace

PrefOverride::PrefOverride(Preference& prefs, int32_t Preference::*field, int32_t value)
    : m_Prefs(prefs), m_Field(field), m_Replaced(prefs.*field), m_Active(true)
{
    prefs.*field = value;
    Overrides().push_back(this);
}

PrefOverride::~PrefOverride() { Restore(); }

void PrefOverride::Restore()
{
    if (!m_Active)
        return;
    m_Active = false;
    m_Prefs.*m_Field = m_Replaced;
    auto& all = Overrides();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void PrefOverride::WithReplacedValues(Preference& prefs, const std::function<void()>& f)
{
    // With 500000 overridden by 2000000 and then 3000000, unwinding passes 2000000 and ends at
    // 500000; Reapply runs the pairs backwards and ends at 3000000 again.
    std::vector<std::pair<PrefOverride*, int32_t>> swapped;
    // The latest override first, so that nested ones unwind to the first value.
    for (auto it = Overrides().rbegin(); it != Overrides().rend(); ++it) {
        PrefOverride* o = *it;
        if (&o->m_Prefs != &prefs)
            continue;
        swapped.push_back({o, prefs.*(o->m_Field)});
        prefs.*(o->m_Field) = o->m_Replaced;
    }
    struct Reapply {
        Preference& prefs;
        std::vector<std::pair<PrefOverride*, int32_t>>& swapped;
        ~Reapply()
        {
            for (auto it = swapped.rbegin(); it != swapped.rend(); ++it)
                prefs.*(it->first->m_Field) = it->second;
        }
    } reapply{prefs, swapped};
    f();
}
