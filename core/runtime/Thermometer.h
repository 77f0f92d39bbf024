#pragma once
// Thermometer: the progress of a long operation, with a title, a range, a
// current value, the callback that shows it and a cancel flag. Parts of an
// operation, and tasks on worker threads, report into sub-thermometers that
// forward their progress to their parent. The callback of a thermometer that
// has an owner thread runs only on that thread; values computed elsewhere are
// stored at once and shown when the owner thread next calls the callback.
#include <atomic>
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnCriticalSection.h"

class ReadWrite;

class VTNCORE_API Thermometer {
public:
    typedef void (*Callback)(Thermometer& thermometer);

    // The callback's owner reads the title, the range and the value
    // directly and writes m_Cancel = 1 to request a cancel. The value and
    // the cancel flag are atomic because worker threads store them while the
    // owner thread reads them.
    VtnString m_Title;
    Thermometer* m_Parent;
    // Guards the value while it changes and while the callback runs; a
    // sub-thermometer's forward takes its own lock, then its parent's.
    mutable VtnCriticalSection m_Lock;
    // On a parent: where weighted sub-thermometers start. On a weighted
    // sub-thermometer: the part of its value already forwarded.
    double m_Mark;
    float m_Weight;
    uint32_t m_OwnerThread;  // 0: the callback may run on any thread
    double m_Start;
    double m_End;
    std::atomic<double> m_Value;
    Callback m_Callback;     // null: progress reporting is off
    void* m_Owner;
    std::atomic<int32_t> m_Cancel;
    uint8_t m_DefaultTitle;  // 1: step titles replace the title

    // Progress off; owned by the calling thread.
    Thermometer();
    // A root running from 0 to range; anyThread lets the callback run on
    // any thread.
    Thermometer(unsigned int range, VtnString title, void* owner, Callback callback, bool anyThread);
    // A sub-thermometer covering fraction of the parent's range (or of what
    // remains of it when ofRemaining is non-zero), starting at its value.
    Thermometer(float fraction, long ofRemaining, Thermometer* parent);
    // A sub-thermometer of a task: it forwards weight times its own
    // progress, so that the weighted sub-thermometers of one parent add up.
    Thermometer(float weight, Thermometer* parent);
    ~Thermometer();
    Thermometer(const Thermometer&) = delete;
    Thermometer& operator=(const Thermometer&) = delete;

    VtnString GetTitle() const;
    void SetTitle(VtnString title);

    // The forwarding callback of every sub-thermometer: a thermometer is a
    // sub-thermometer exactly when its callback is this function.
    static void SubThermometer(Thermometer& sub);
    bool IsSub() const { return m_Callback == &SubThermometer; }

    // True when the callback may run on the calling thread.
    bool MayCallHere() const;

    // The state (title, range, value, cancel, title flag) on a stream.
    // 0 when done, 1 on failure (text in the error buffer when one is given).
    long BinSave(ReadWrite& stream, Thermometer* progress, char* error);
    long BinRead(ReadWrite& stream, Thermometer* progress, char* error);

private:
    void ClearFields();
};
