#include "core/runtime/Thermometer.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/VtnThreadFunc.h"
#include "platform/system/VtnThreadId.h"

namespace {

bool HasText(const VtnString& s)
{
    return (s.m_Wide && s.m_Wide[0]) || (s.m_Char && s.m_Char[0]);
}

// The stream is little-endian; so is every machine this is built for.
static_assert(std::endian::native == std::endian::little, "the stream layout assumes a little-endian machine");

// With an error buffer the failure becomes 1 and its text; without one a
// library exception passes and any other becomes E_OperatingSystem.
template <class F>
long Guarded(char* error, F body)
{
    try {
        body();
        return 0;
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
}

}  // namespace

void Thermometer::ClearFields()
{
    m_Title.Clear();
    m_Parent = nullptr;
    m_Mark = 0.0;
    m_Weight = 0.0f;
    m_OwnerThread = 0;
    m_Start = 0.0;
    m_End = 0.0;
    m_Value.store(0.0);
    m_Callback = nullptr;
    m_Owner = nullptr;
    m_Cancel.store(0);
    m_DefaultTitle = 0;
}

Thermometer::Thermometer() : m_Title(0)
{
    ClearFields();
    m_OwnerThread = VtnGetCurrentThreadId();
}

Thermometer::Thermometer(unsigned int range, VtnString title, void* owner, Callback callback, bool anyThread)
    : m_Title(0)
{
    ClearFields();
    m_OwnerThread = anyThread ? 0 : VtnGetCurrentThreadId();
    m_End = range;
    if (HasText(title))
        m_Title = title;
    else
        m_DefaultTitle = 1;
    m_Owner = owner;
    m_Callback = callback;
}

Thermometer::Thermometer(float fraction, long ofRemaining, Thermometer* parent) : m_Title(0)
{
    ClearFields();
    if (!parent || !parent->m_Callback || !(fraction > 0.0f))
        return;
    m_OwnerThread = parent->m_OwnerThread ? VtnGetCurrentThreadId() : 0;
    m_Parent = parent;
    const double f = std::min(fraction, 1.0f);
    VtnLock lock(parent->m_Lock);
    const double from = parent->m_Value.load();
    double end = ofRemaining ? from + f * (parent->m_End - from) : from + f * (parent->m_End - parent->m_Start);
    m_End = std::min(end, parent->m_End);
    m_Start = from;
    m_Value.store(from);
    m_Callback = &SubThermometer;
}

Thermometer::Thermometer(float weight, Thermometer* parent) : m_Title(0)
{
    ClearFields();
    if (!parent || !parent->m_Callback || !(weight > 0.0f))
        return;
    m_OwnerThread = parent->m_OwnerThread ? VtnGetCurrentThreadId() : 0;
    m_Parent = parent;
    m_Weight = std::min(weight, 1.0f);
    VtnLock lock(parent->m_Lock);
    // While the pool has workers, the tasks of one parent run side by side:
    // they all start from the same mark and their weighted shares add up.
    if (parent->m_Mark == 0.0 || VtnThreadFunc::GetNbParallel() == 0)
        parent->m_Mark = parent->m_Value.load();
    m_Start = m_Mark = parent->m_Mark;
    m_Value.store(parent->m_Mark);
    m_End = parent->m_End;
    m_Callback = &SubThermometer;
}

Thermometer::~Thermometer()
{
    if (m_Callback && m_Value.load() != 0.0) {
        try {
            if (IsSub()) {
                {
                    VtnLock lock(m_Lock);
                    m_Value.store(m_End);
                }
                SubThermometer(*this);
            } else {
                VtnLock lock(m_Lock);
                m_Value.store(m_End + 1.0);
                if (MayCallHere())
                    m_Callback(*this);
            }
        } catch (...) {
            // A destructor cannot pass on a cancel or a display failure.
        }
    }
    m_Title.Clear();
}

VtnString Thermometer::GetTitle() const
{
    VtnLock lock(m_Lock);
    return m_Title;
}

void Thermometer::SetTitle(VtnString title)
{
    VtnLock lock(m_Lock);
    if (HasText(title))
        m_Title = title;
    else
        m_Title.Clear();
}

bool Thermometer::MayCallHere() const
{
    return m_OwnerThread == 0 || m_OwnerThread == VtnGetCurrentThreadId();
}

void Thermometer::SubThermometer(Thermometer& sub)
{
    // Always the sub's lock first, then the parent's: sub-thermometers of
    // one parent forward from several threads at once, and the parent's
    // read-modify-write must not lose any of them.
    VtnLock subLock(sub.m_Lock);
    Thermometer* parent = sub.m_Parent;
    if (!parent)
        return;
    // The parent's cancel reaches the sub; a cancel already set on the sub
    // (by the thread that waits for its task) must not be cleared here, or
    // a task that forwards at every report would never see it.
    if (parent->m_Cancel.load() == 1)
        sub.m_Cancel.store(1);
    VtnLock parentLock(parent->m_Lock);
    if (!HasText(parent->m_Title) && HasText(sub.m_Title))
        parent->m_Title = sub.m_Title;

    double v;
    const double subValue = sub.m_Value.load();
    if (sub.m_Weight == 0.0f) {
        v = subValue;
    } else {
        // Only the increase since the last forward is passed on.
        v = parent->m_Value.load() + sub.m_Weight * (subValue - sub.m_Mark);
        sub.m_Mark = subValue;
    }
    const double old = parent->m_Value.load();
    if (std::trunc(v) > std::trunc(old) || v == 0.0) {
        parent->m_Value.store(v);
        if (parent->m_Callback
            && (parent->MayCallHere() || (parent->IsSub() && sub.m_Weight == 0.0f)))
            parent->m_Callback(*parent);
    } else if (v > old) {
        parent->m_Value.store(v);
    }
}

long Thermometer::BinSave(ReadWrite& stream, Thermometer*, char* error)
{
    return Guarded(error, [&] {
        VtnLock lock(m_Lock);
        if (stream.WriteString(m_Title.m_Wide) != 0)
            throw E_PrematureEOF();
        stream.WriteValue<double>(m_Start);
        stream.WriteValue<double>(m_End);
        stream.WriteValue<double>(m_Value.load());
        stream.WriteValue<int32_t>(m_Cancel.load());
        stream.WriteValue<uint8_t>(m_DefaultTitle);
    });
}

long Thermometer::BinRead(ReadWrite& stream, Thermometer*, char* error)
{
    return Guarded(error, [&] {
        // Read in full before anything changes: a short stream leaves the
        // thermometer as it was.
        VtnString title(0);
        if (stream.ReadString(title, nullptr) != 0)
            throw E_PrematureEOF();
        const double start = stream.ReadValue<double>();
        const double end = stream.ReadValue<double>();
        const double value = stream.ReadValue<double>();
        const int32_t cancel = stream.ReadValue<int32_t>();
        const uint8_t defaultTitle = stream.ReadValue<uint8_t>();

        VtnLock lock(m_Lock);
        m_Title = title;
        m_Start = start;
        m_End = end;
        m_Value.store(value);
        m_Cancel.store(cancel);
        m_DefaultTitle = defaultTitle;
        // A thermometer read from a stream reports nothing.
        m_Parent = nullptr;
        m_Callback = nullptr;
        m_Owner = nullptr;
    });
}
