/*
 * Checks how progress travels from a step scope to its thermometer, on to a parent and out through
 * a callback, and how a cancel request comes back as an exception. Many tests share one callback
 * that finds its recorder through the owner pointer, so they can read back the values and threads
 * it saw. Building a step can already call back and leaving it moves the value, so the braces in
 * the tests decide when results are read. The remaining tests save and load a thermometer through
 * an in-memory stream that can be cut short, and pass a text to a message sink.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/Message1.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnThreadId.h"

namespace {

// Records every callback: the value it saw and the thread it ran on.
struct Calls {
    std::vector<double> values;
    std::vector<uint32_t> threads;
    double cancelAt = 1e300;  // requests a cancel once the value reaches it
};

// The owner pointer is cast back without a check, so a thermometer that uses this callback must be
// built with a Calls that outlives it.
void Record(Thermometer& t)
{
    auto* calls = static_cast<Calls*>(t.m_Owner);
    calls->values.push_back(t.m_Value.load());
    calls->threads.push_back(VtnGetCurrentThreadId());
    // Setting the flag throws nothing here. The Progress call that ran this callback raises the
    // exception once the callback has returned.
    if (t.m_Value.load() >= calls->cancelAt)
        t.m_Cancel = 1;
}

// A growable in-memory medium; `limit` cuts it short to simulate a
// truncated stream or a full disk.
struct MemoryStream {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    size_t limit = static_cast<size_t>(-1);

    static long Read(ReadWrite& s)
    {
        auto* m = static_cast<MemoryStream*>(s.m_Owner);
        // Gives at most what is left before the smaller of the data size and the limit: with limit
        // 20 and position 18, a request for 8 bytes yields 2. A short count, down to zero, is how
        // the truncation shows. The position must stay within that bound, because the unsigned
        // subtraction would wrap; advancing by n keeps it there.
        size_t n = std::min<size_t>(s.m_Length, std::min(m->bytes.size(), m->limit) - m->position);
        std::memcpy(s.m_Buffer, m->bytes.data() + m->position, n);
        m->position += n;
        return static_cast<long>(n);
    }
    static long Write(ReadWrite& s)
    {
        auto* m = static_cast<MemoryStream*>(s.m_Owner);
        // Accepts only the room left under the limit and returns the count taken. With the default
        // limit the room is practically endless. The read position does not move, so saved bytes
        // can be read back from their start.
        size_t n = std::min<size_t>(s.m_Length, m->limit - m->bytes.size());
        const auto* p = static_cast<const uint8_t*>(s.m_Buffer);
        m->bytes.insert(m->bytes.end(), p, p + n);
        return static_cast<long>(n);
    }
    // The stream refers to this object and keeps no place of its own: the position lives in the
    // medium, so a second stream over it reads on from where the first stopped.
    ReadWrite Stream() { return ReadWrite(this, &Read, &Write, nullptr, nullptr); }
};

// Takes the bytes as they lie in memory, so the expected layout has the byte order of the machine
// running the test. Naming T at the call fixes the width: Append<int32_t>(out, 1) adds four bytes.
template <class T>
void Append(std::vector<uint8_t>& out, T v)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
}

const char* const EscapeText = "Escape! An interruption request has been thrown!";

}  // namespace

TEST(Thermometer, CallbackRunsOnlyWhenTheIntegerPartGrows)
{
    Calls calls;
    Thermometer root(10, VtnString("Work"), &calls, &Record, false);
    {
        ThermProgress step(&root, VtnString(""), 10);
        ASSERT_EQ(calls.values.size(), 1u);  // the scope shows itself once

        // Mode 5 counts units from the value at which the scope began, here 0, so the argument is
        // the value to be stored.
        step.Progress(0.4, 5);
        EXPECT_EQ(root.m_Value.load(), 0.4);
        step.Progress(0.9, 5);
        EXPECT_EQ(root.m_Value.load(), 0.9);
        EXPECT_EQ(calls.values.size(), 1u);
        // The integer part goes from 0 to 1, which brings the second callback; 0.4 and 0.9 were
        // stored without one.
        step.Progress(1.2, 5);
        ASSERT_EQ(calls.values.size(), 2u);
        EXPECT_EQ(calls.values.back(), 1.2);

        // A value below the current one is not stored.
        step.Progress(1.1, 5);
        EXPECT_EQ(root.m_Value.load(), 1.2);

        // Past the end: clamped, and not shown.
        step.Progress(50, 5);
        EXPECT_EQ(root.m_Value.load(), 10.0);
        EXPECT_EQ(calls.values.size(), 2u);
    }
    // Leaving the scope takes a root one past its range.
    EXPECT_EQ(root.m_Value.load(), 11.0);
    EXPECT_EQ(calls.values.back(), 11.0);
}

TEST(Thermometer, ProgressModesMoveByStepsOrUnits)
{
    struct Case {
        long mode;
        double v;
        double expected;
    };
    // Range 9 as a root: 10 units (0 to end + 1) in 5 steps of 2, starting
    // from value 3 where the scope began.
    const Case cases[] = {
        {1, 2, 3 + 2 * 1.4},  // base + v steps (ratio (10 - 3) / 5)
        {2, 1, 4 + 1.4},      // value + v steps
        {3, 2.5, 6.5},        // value + v units
        {4, 2, 2 * 1.4},      // start + v steps: below the value, so not stored
        {5, 7, 7.0},          // start + v units
        {9, 5, 4.0},          // unknown mode: nothing
    };
    for (const Case& c : cases) {
        Calls calls;
        // A new root for each case, because a stored value only grows and one case would hold back
        // the next.
        Thermometer root(9, VtnString(""), &calls, &Record, false);
        root.m_Value = 3;
        ThermProgress step(&root, VtnString(""), 5);
        // Parts the modes that count from the scope's base, 3, from those that count from the
        // current value, 4. Without this move, modes 1 and 2 would start from the same number.
        root.m_Value = 4;  // one unit done since the scope began
        step.Progress(c.v, c.mode);
        // The maximum expresses the rule that a lower value is not stored: mode 4 asks for 2.8
        // while the root stands at 4, so 4 stays.
        EXPECT_DOUBLE_EQ(root.m_Value.load(), std::max(c.expected, 4.0)) << "mode " << c.mode;
    }
}

TEST(Thermometer, RootRunsZeroToRangeAndEndsOnePastIt)
{
    Calls calls;
    Thermometer root(100, VtnString(""), &calls, &Record, false);
    {
        ThermProgress step(&root, VtnString(""), 4);
        // Each step is worth 101 / 4 = 25.25 units: 25.25, 50.5, 75.75, then 101, which is held at
        // 100 until the scope closes.
        for (int i = 0; i < 4; ++i)
            step.Progress(1, 2);
        EXPECT_DOUBLE_EQ(root.m_Value.load(), 100.0);  // 4 x (101 / 4) = 101 > end: clamped
    }
    EXPECT_EQ(root.m_Value.load(), 101.0);
}

TEST(Thermometer, CallbackNeverRunsOnAnotherThreadThanItsOwner)
{
    Calls owned, any;
    Thermometer ownedRoot(10, VtnString(""), &owned, &Record, false);
    // The last argument makes the difference: with false the callback is tied to the thread that
    // built the thermometer, with true it runs on whichever thread reports.
    Thermometer anyRoot(10, VtnString(""), &any, &Record, true);
    uint32_t workerId = 0;
    std::thread worker([&] {
        workerId = VtnGetCurrentThreadId();
        ThermProgress a(&ownedRoot, VtnString(""), 10);
        ThermProgress b(&anyRoot, VtnString(""), 10);
        for (int i = 0; i < 5; ++i) {
            a.Progress(1, 2);
            b.Progress(1, 2);
        }
    });
    // Both scopes end inside the worker, so their closing moves are done by now. The join also
    // orders the worker's writes to workerId and the recorders before the checks that read them.
    worker.join();
    // The owned root stored its values but showed nothing on the worker.
    EXPECT_TRUE(owned.values.empty());
    EXPECT_EQ(ownedRoot.m_Value.load(), 11.0);
    ASSERT_FALSE(any.values.empty());
    for (uint32_t id : any.threads)
        EXPECT_EQ(id, workerId);
}

TEST(Thermometer, CancelRaisesEscapeAtTheNextReportOnly)
{
    Calls calls;
    // Ten steps over range 10 are worth 11 / 10 = 1.1 each, giving 1.1, 2.2 and 3.3, so the third
    // callback is the first to see a value of at least 3.
    calls.cancelAt = 3;
    Thermometer root(10, VtnString(""), &calls, &Record, false);
    ThermProgress step(&root, VtnString(""), 10);
    step.Progress(1, 2);
    step.Progress(1, 2);
    try {
        step.Progress(1, 2);  // the callback at 3 requests the cancel
        FAIL() << "no E_Escape";
    } catch (E_Escape& e) {
        EXPECT_STREQ(e.m_Message, EscapeText);
    }
    // Reports that move nothing do not look at the flag.
    EXPECT_NO_THROW(step.Progress(0, 2));
    EXPECT_NO_THROW(step.Progress(-1, 2));
    // Moves from 3.3 to 3.41. The integer part stays at 3, so no callback is due, yet a forward
    // move is enough for the pending cancel to be raised.
    EXPECT_THROW(step.Progress(0.1, 2), E_Escape);
}

TEST(Thermometer, FractionSubThermometerCoversItsShareOfTheParent)
{
    Calls calls;
    Thermometer root(100, VtnString(""), &calls, &Record, false);
    // Must be set before the subs are built, since they take their start from it. Half of the
    // range of 100 is 50 units, so the first sub covers 40 to 90.
    root.m_Value = 40;

    Thermometer whole(0.5f, 0, &root);  // half of the whole range, from 40
    EXPECT_TRUE(whole.IsSub());
    EXPECT_EQ(whole.m_Start, 40.0);
    EXPECT_EQ(whole.m_End, 90.0);

    Thermometer capped(1.5f, 1, &root);  // more than all that remains
    EXPECT_EQ(capped.m_Start, 40.0);
    EXPECT_EQ(capped.m_End, 100.0);

    {
        ThermProgress step(&whole, VtnString(""), 10);
        for (int i = 0; i < 10; ++i)
            step.Progress(1, 2);
    }
    // A sub leaves its parent exactly at the sub's own end; only a root goes one past its range.
    EXPECT_EQ(root.m_Value.load(), 90.0);
    EXPECT_EQ(calls.values.back(), 90.0);
}

TEST(Thermometer, SubThermometerWithoutLiveParentReportsNothing)
{
    Calls calls;
    Thermometer silentRoot;  // no callback: progress off
    Thermometer root(10, VtnString(""), &calls, &Record, false);
    // Four ways to have nothing to report to: a parent without a callback, a fraction of zero, no
    // parent at all, and a fraction of zero in the weighted form.
    Thermometer* subs[] = {
        new Thermometer(0.5f, 0, &silentRoot),
        new Thermometer(0.0f, 0, &root),
        new Thermometer(0.5f, 0, nullptr),
        new Thermometer(0.0f, &root),
    };
    for (Thermometer* sub : subs) {
        EXPECT_FALSE(sub->IsSub());
        // Even a cancel that is already set must raise nothing, because reports on such a sub move
        // no value.
        sub->m_Cancel = 1;
        {
            ThermProgress step(sub, VtnString("x"), 10);
            EXPECT_NO_THROW(step.Progress(5, 2));
        }
        EXPECT_EQ(sub->m_Value.load(), 0.0);
        delete sub;
    }
    EXPECT_TRUE(calls.values.empty());
    EXPECT_EQ(root.m_Value.load(), 0.0);
}

TEST(Thermometer, CancelOfTheParentReachesASubAtItsNextReport)
{
    Calls calls;
    Thermometer root(100, VtnString(""), &calls, &Record, false);
    Thermometer sub(1.0f, 0, &root);
    ThermProgress step(&sub, VtnString(""), 100);
    // Passes while no cancel is set, so the throw below can only come from the flag put on the
    // parent.
    step.Progress(1, 2);
    root.m_Cancel = 1;
    // The forward of this report copies the parent's flag.
    EXPECT_THROW(step.Progress(1, 2), E_Escape);
    EXPECT_EQ(sub.m_Cancel.load(), 1);
}

TEST(Thermometer, WeightedSubThermometersOnSeveralThreadsAddUpWithoutLoss)
{
    // The parent belongs to this thread, so the workers only store; every
    // forward is a read-modify-write of the parent's value.
    Calls calls;
    Thermometer root(1000, VtnString(""), &calls, &Record, false);
    root.m_Value = 0;
    const int n = 4;
    std::vector<Thermometer*> subs;
    // In the weighted form each sub spans the parent's whole range and forwards only its share, so
    // four subs add 250 each. 1.0f / 4 is exactly 0.25 in binary, which lets the test ask for
    // exactly 1000; a count such as 3 would bring rounding into the weights.
    for (int i = 0; i < n; ++i)
        subs.push_back(new Thermometer(1.0f / n, &root));
    for (Thermometer* sub : subs) {
        EXPECT_EQ(sub->m_Start, 0.0);
        EXPECT_EQ(sub->m_End, 1000.0);
    }
    std::vector<std::thread> threads;
    // The pointer is captured by value, because the loop variable changes while the threads are
    // already running.
    for (Thermometer* sub : subs)
        threads.emplace_back([sub] {
            ThermProgress step(sub, VtnString(""), 1000);
            for (int i = 0; i < 1000; ++i)
                step.Progress(1, 2);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(root.m_Value.load(), 1000.0);
    EXPECT_TRUE(calls.values.empty());
    // The threads use these pointers, so the subs are deleted only after the joins.
    for (Thermometer* sub : subs)
        delete sub;
    EXPECT_EQ(root.m_Value.load(), 1000.0);  // nothing forwarded twice
}

TEST(Thermometer, TitlesFollowTheStepsOnlyWhileTheDefaultTitleFlagIsSet)
{
    Calls calls;
    Thermometer untitled(10, VtnString(""), &calls, &Record, false);
    // Set when the title given at construction is empty. While it is 1, the titles of steps
    // replace the shown one; a title given at the start, as with "Import" below, stays.
    EXPECT_EQ(untitled.m_DefaultTitle, 1);
    {
        ThermProgress first(&untitled, VtnString("Reading"), 1);
        EXPECT_STREQ(untitled.GetTitle().m_Char, "Reading");
        ThermProgress second(&untitled, VtnString("Meshing"), 1);
        EXPECT_STREQ(untitled.GetTitle().m_Char, "Meshing");
        // An empty step title leaves the last one standing and does not blank it.
        ThermProgress quiet(&untitled, VtnString(""), 1);
        EXPECT_STREQ(untitled.GetTitle().m_Char, "Meshing");
    }
    Thermometer titled(10, VtnString("Import"), &calls, &Record, false);
    EXPECT_EQ(titled.m_DefaultTitle, 0);
    ThermProgress step(&titled, VtnString("Reading"), 1);
    EXPECT_STREQ(titled.GetTitle().m_Char, "Import");

    // A sub's title shows on an untitled parent.
    Thermometer parent(10, VtnString(""), &calls, &Record, false);
    parent.SetTitle(VtnString(""));
    Thermometer sub(0.5f, 0, &parent);
    sub.SetTitle(VtnString("Sub"));
    ThermProgress subStep(&sub, VtnString(""), 1);
    EXPECT_STREQ(parent.GetTitle().m_Char, "Sub");
}

TEST(Thermometer, BinSaveWritesTheExactLayout)
{
    Thermometer t(20, VtnString("Ab"), nullptr, nullptr, false);
    // The fields get differing values, so two of them written in the wrong order would show in the
    // bytes.
    t.m_Start = 1.5;
    t.m_Value = 7.25;
    t.m_Cancel = 1;
    MemoryStream m;
    ReadWrite s = m.Stream();
    ASSERT_EQ(t.BinSave(s, nullptr, nullptr), 0);

    // The 2 counts UTF-16 units, not bytes. Start, end, value, cancel flag and title flag follow
    // without padding, 35 bytes in all.
    std::vector<uint8_t> expected = {4, 2, 'A', 0, 'b', 0};  // UTF-16 title, tag 4
    Append<double>(expected, 1.5);
    Append<double>(expected, 20.0);
    Append<double>(expected, 7.25);
    Append<int32_t>(expected, 1);
    expected.push_back(0);  // the title was given
    EXPECT_EQ(m.bytes, expected);

    Thermometer empty;
    MemoryStream m2;
    ReadWrite s2 = m2.Stream();
    ASSERT_EQ(empty.BinSave(s2, nullptr, nullptr), 0);
    ASSERT_EQ(m2.bytes.size(), 1u + 8 + 8 + 8 + 4 + 1);
    EXPECT_EQ(m2.bytes[0], 0);  // empty title: tag alone
}

TEST(Thermometer, BinReadRestoresTheStateWithReportingOff)
{
    Calls calls;
    Thermometer source(30, VtnString(u"T\u4E2D"), nullptr, nullptr, false);
    source.m_Value = 12;
    MemoryStream m;
    ReadWrite s = m.Stream();
    ASSERT_EQ(source.BinSave(s, nullptr, nullptr), 0);

    Thermometer parent(10, VtnString(""), &calls, &Record, false);
    // Attached to a live parent first, so that the null parent and the silent recorder below prove
    // that reading cuts the link.
    Thermometer target(0.5f, 0, &parent);
    ReadWrite r = m.Stream();
    ASSERT_EQ(target.BinRead(r, nullptr, nullptr), 0);
    EXPECT_EQ(target.GetTitle().m_Wide, std::u16string(u"T\u4E2D"));
    EXPECT_EQ(target.m_End, 30.0);
    EXPECT_EQ(target.m_Value.load(), 12.0);
    EXPECT_EQ(target.m_Parent, nullptr);
    EXPECT_EQ(target.m_Callback, nullptr);

    ThermProgress step(&target, VtnString(""), 10);
    // Mode 3 would give 12 + 5 = 17, well below the end of 30, so a value still at 12 means that
    // reporting is off and not that it was clamped.
    step.Progress(5, 3);
    EXPECT_EQ(target.m_Value.load(), 12.0);
    EXPECT_TRUE(calls.values.empty());
}

TEST(Thermometer, BinReadOfATruncatedStreamFailsAndLeavesTheThermometerUnchanged)
{
    Thermometer source(30, VtnString("Title"), nullptr, nullptr, false);
    MemoryStream full;
    ReadWrite s = full.Stream();
    ASSERT_EQ(source.BinSave(s, nullptr, nullptr), 0);

    // Cut inside the title, inside each number and before the last byte.
    for (size_t cut : {size_t(0), size_t(3), size_t(10), size_t(31), size_t(40), full.bytes.size() - 1}) {
        // The saved form of this source is 41 bytes: 12 of title, 24 of three doubles, 4 of cancel
        // flag and 1 of title flag. A cut at 31, for example, falls in the third double.
        MemoryStream m;
        m.bytes = full.bytes;
        m.limit = cut;
        Thermometer target(5, VtnString("Old"), nullptr, nullptr, false);
        ReadWrite r = m.Stream();
        char error[200] = "";
        EXPECT_EQ(target.BinRead(r, nullptr, error), 1) << "cut at " << cut;
        EXPECT_STREQ(error, "E_PrematureEOF ERROR! Premature end of file!");
        // The title comes first in the stream, yet the old one survives even when only the last
        // byte is missing, so nothing may be stored before everything has been read.
        EXPECT_STREQ(target.GetTitle().m_Char, "Old");
        EXPECT_EQ(target.m_End, 5.0);
    }
    MemoryStream m;
    m.bytes = full.bytes;
    m.limit = 20;
    Thermometer target;
    ReadWrite r = m.Stream();
    // Without an error buffer the exception leaves the call; with one, it becomes the status 1 and
    // the text checked above.
    EXPECT_THROW(target.BinRead(r, nullptr, nullptr), E_PrematureEOF);
}

TEST(Thermometer, BinSaveOnAFullMediumFails)
{
    Thermometer t(20, VtnString("Title"), nullptr, nullptr, false);
    MemoryStream m;
    // Exactly the room the title takes: tag, count and five characters of two bytes. The first
    // double then finds no space.
    m.limit = 12;
    ReadWrite s = m.Stream();
    char error[200] = "";
    EXPECT_EQ(t.BinSave(s, nullptr, error), 1);
    EXPECT_STREQ(error, "E_PrematureEOF ERROR! Premature end of file!");
}

TEST(Message1, DisplayHandsTheTextToTheCallback)
{
    struct Seen {
        std::string text;
        void* owner = nullptr;
    } seen;
    // The lambda captures nothing, so it can serve as a plain function pointer; it reaches seen
    // only through the owner pointer.
    Message1 sink(&seen, [](Message1& m) {
        auto* s = static_cast<Seen*>(m.m_Owner);
        s->text = m.m_Text;
        s->owner = m.m_Owner;
    });
    char text[] = "Triangle 12 is flat";
    sink.Display(text);
    EXPECT_EQ(seen.text, "Triangle 12 is flat");
    EXPECT_EQ(sink.m_Text, text);

    // Built without a callback, a sink must take the call quietly.
    Message1 placeholder;
    EXPECT_NO_THROW(placeholder.Display(text));
}
