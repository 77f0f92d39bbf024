// "Inspection Colors" on a document in memory with a fake clock: the middle
// band, the limit edits and "Set", the magnification, Cancel, the ".vti"
// file and its recent list, and the command that opens the dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "app/commands/inspection/DlgInspection.h"
#include "app/commands/inspection/InspectionColorsCommand.h"
#include "app/commands/inspection/InspectionColorsFile.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/VtnSteadyClock.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace inspection_test {
namespace {

using D = ::DlgInspection;

// Tests move this by hand to land just before or after the 500 ms limit; nothing else advances it.
// SetUp sets it again, so no test inherits the time another one left.
int64_t g_Now = 1000;
int64_t FakeNow() { return g_Now; }

// A file that cannot be opened gives an empty vector rather than an error, so a non-empty result
// also proves that the file exists.
std::vector<unsigned char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The stream closes when the function returns, so the dialog can read
// the complete file straight afterwards.
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Two pegs at the values hi and lo of the range [lo, hi] widened by 1.
void TwoPegs(ColorGradient& s, float lo, float hi, float min, float max)
{
    // The range has to be set first, because GetPosFromVal below turns values into positions
    // relative to it.
    s.InitGradient2(min, max);
    // Clears the pegs that InitGradient2 may have made, so that hi becomes peg 0 and lo peg 1. The
    // tests rely on these indices.
    while (s.GetPegCount() > 0)
        s.RemovePeg(0);
    s.AddPeg(0x0000FF, 0x00FFFF, s.GetPosFromVal(hi), nullptr, 0);
    s.AddPeg(0xFFFF00, 0xFF0000, s.GetPosFromVal(lo), nullptr, 0);
}

// Inside this namespace the fixture hides the dialog class of the same name, so the tests reach
// the dialog through the alias D or a leading "::".
class DlgInspection : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
        // SetSource hands back the former clock, which TearDown restores so that later fixtures do
        // not run on the fake time.
        m_OldClock = VtnSteadyClock::SetSource(&FakeNow);
        g_Now = 100000;
        // One folder per test, named after it, keeps the files of different tests apart.
        m_Dir = ::testing::TempDir() + "vti_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::remove(m_Dir.c_str());
        ::mkdir(m_Dir.c_str(), 0755);
    }
    void TearDown() override
    {
        VtnSteadyClock::SetSource(m_OldClock);
        DialogFixture::TearDown();
    }
    // The dialog works on the caller's scale through a pointer, so target must outlive it. The
    // tests declare the scale before the dialog, which destroys them in the right order.
    std::unique_ptr<D> Open(ColorGradient& target)
    {
        auto dlg = std::make_unique<D>(nullptr, m_Doc);
        dlg->SetGradient(&target);
        dlg->ShowModeless();
        return dlg;
    }
    // Peg positions are relative to the range, so the same position means another value once a
    // limit moves. Comparing values keeps the checks independent of that.
    float Value(D& dlg, long peg) { return dlg.Working().GetValFromPos(dlg.Working().GetPeg(peg).m_Pos); }

    DCompTree m_Doc;
    VtnSteadyClock::Source m_OldClock = nullptr;
    std::string m_Dir;
};

TEST_F(DlgInspection, MiddleRangeAddsPegs)
{
    const struct {
        float hi, lo;
        float a, b;  // the new pegs: values, or positions between peg 0 and 1
        bool byValue;
    } cases[] = {{2, -3, 0.4f, -0.4f, true}, {2, -10, 0.45f, 0.5722222f, false}};
    // Each case gets a fresh scale and dialog, since ticking the box changes both.
    for (const auto& c : cases) {
        ColorGradient target;
        TwoPegs(target, c.lo, c.hi, -20, 20);
        auto dlg = Open(target);
        VtnDialogDriver d(*dlg);
        EXPECT_EQ(d.Check(D::IDC_MIDDLE_RANGE), 0);
        EXPECT_FALSE(d.Visible(D::IDC_MIDDLE_MAX));
        d.SetCheck(D::IDC_MIDDLE_RANGE, 1);
        ASSERT_EQ(dlg->Working().GetPegCount(), 4);
        if (c.byValue) {
            EXPECT_NEAR(Value(*dlg, 1), c.a, 1e-4);
            EXPECT_NEAR(Value(*dlg, 2), c.b, 1e-4);
        } else {
            // The new pegs go in between the old ones, so the former peg 1 is now peg 3. A share
            // of 0 is the hi peg and 1 the lo peg: 0.45 lies just short of halfway, 0.5722 just
            // past it.
            const float P = dlg->Working().GetPeg(0).m_Pos, Q = dlg->Working().GetPeg(3).m_Pos;
            EXPECT_NEAR((dlg->Working().GetPeg(1).m_Pos - P) / (Q - P), c.a, 1e-4);
            EXPECT_NEAR((dlg->Working().GetPeg(2).m_Pos - P) / (Q - P), c.b, 1e-4);
        }
        EXPECT_TRUE(d.Visible(D::IDC_MIDDLE_MAX));
        EXPECT_EQ(d.CurSel(D::IDC_METHOD), 3);
        EXPECT_EQ(target.GetPegCount(), 4) << "live in the component's scale";
        EXPECT_EQ(target.m_FileText.ToUtf8(), "User Modified");
        // Clearing the box takes out the two pegs it added and switches the method again, from
        // item 3 to item 4.
        d.SetCheck(D::IDC_MIDDLE_RANGE, 0);
        EXPECT_EQ(dlg->Working().GetPegCount(), 2);
        EXPECT_EQ(d.CurSel(D::IDC_METHOD), 4);
        d.Click(IDCANCEL);
    }
}

// 12 typed with the maximum at 10: the peg goes to 10, the edit shows 10
// once left, and "Set" within 500 ms makes 12 the maximum; later, the
// edit's value is taken. "Set" at the minimum beeps.
TEST_F(DlgInspection, LimitEditsAndSet)
{
    ColorGradient target;
    TwoPegs(target, 0, 10, 0, 10);
    auto dlg = Open(target);
    VtnDialogDriver d(*dlg);
    // The text alone already moves the peg, before the edit is left; it stops at the maximum of
    // 10.
    d.SetText(D::IDC_MAX, "12");
    EXPECT_NEAR(Value(*dlg, 0), 10, 1e-4);
    d.Leave(D::IDC_MAX);
    EXPECT_EQ(d.Text(D::IDC_MAX), "10");
    // Leaving the edit rewrites its text to 10, so the 12 survives only in this field, from which
    // "Set" can still take it.
    EXPECT_EQ(dlg->m_TypedMax, 12.0f);
    // The clock has stood still since the typing, so this is 499 ms later, the last moment inside
    // the limit.
    g_Now += 499;
    d.Click(D::IDC_SET_MAX);
    EXPECT_EQ(dlg->Working().m_Max, 12.0f);
    EXPECT_EQ(target.m_Max, 12.0f);
    EXPECT_NEAR(Value(*dlg, 0), 12, 1e-4);

    // 8 lies inside the range 0 to 12, so it is not cut back. "Set" then lowers the maximum to 8,
    // with the upper peg at 8 and the lower one still at 0.
    d.SetText(D::IDC_MAX, "8").Leave(D::IDC_MAX);
    g_Now += 501;
    d.Click(D::IDC_SET_MAX);
    EXPECT_EQ(dlg->Working().m_Max, 8.0f);
    EXPECT_NEAR(Value(*dlg, 0), 8, 1e-4);
    EXPECT_NEAR(Value(*dlg, 1), 0, 1e-4);
    // No beep so far, so the single one counted below belongs to the refused "Set".
    EXPECT_TRUE(m_Backend->Beeps().empty());

    // 0 equals the minimum and would leave a range of no width; the maximum therefore stays at 8.
    d.SetText(D::IDC_MAX, "0").Leave(D::IDC_MAX);
    d.Click(D::IDC_SET_MAX);
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    EXPECT_EQ(dlg->Working().m_Max, 8.0f);
    d.Click(IDOK);
}

TEST_F(DlgInspection, MagnifyAndMethodAndCancel)
{
    ColorGradient target;
    TwoPegs(target, -1, 1, -2, 2);
    target.m_ExtraValue = 1.0f;
    target.m_Mode = 3;
    target.m_FileText = VtnString(u"from a file");
    // Copied before the dialog opens, because the dialog writes to target at once and Cancel has
    // to bring back these values.
    const ColorGradient before(target);
    auto dlg = Open(target);
    VtnDialogDriver d(*dlg);
    EXPECT_EQ(d.CurSel(D::IDC_METHOD), 0) << "code 3 has no item: linear";
    EXPECT_EQ(dlg->Working().m_Mode, 0);
    d.SetPos(D::IDC_MAGNIFY, 4);
    EXPECT_EQ(d.Text(D::IDC_MAGNIFY_LABEL), "Magnify 2.0x:");
    EXPECT_NEAR(target.m_ExtraValue, 2.0f, 1e-5);
    // Row numbers and mode codes differ: row 2 stores code 6.
    d.SelectRow(D::IDC_METHOD, 2);
    EXPECT_EQ(target.m_Mode, 6);
    // Moves the lower peg from -1 to -0.5, so that Cancel also has a peg to put back.
    d.SetText(D::IDC_MIN, "-0.5");
    d.Click(D::IDC_FOREGROUND);
    EXPECT_EQ(target.m_LegendMode, 1);
    EXPECT_EQ(target.m_NotifyWnd, dlg->Link());
    d.Click(IDCANCEL);
    // The scale must drop its link when the dialog closes, or it would go on pointing to a window
    // that is gone.
    EXPECT_EQ(target.m_NotifyWnd, nullptr);
    EXPECT_EQ(target.m_Mode, before.m_Mode);
    EXPECT_EQ(target.m_ExtraValue, before.m_ExtraValue);
    EXPECT_EQ(target.m_LegendMode, before.m_LegendMode);
    EXPECT_EQ(target.m_FileText.ToUtf8(), "from a file");
    ASSERT_EQ(target.GetPegCount(), before.GetPegCount());
    for (int i = 0; i < target.GetPegCount(); ++i) {
        // Exact comparison on purpose: Cancel gives back the stored numbers, not values worked out
        // again with rounding.
        EXPECT_EQ(target.GetPeg(i).m_Pos, before.GetPeg(i).m_Pos);
        EXPECT_EQ(target.GetPeg(i).m_ColBefore, before.GetPeg(i).m_ColBefore);
    }

    // Reopened after each method, the same item shows; no magnification
    // hides the slider.
    ColorGradient plain;
    // m_ExtraValue is left as constructed here, unlike the 1.0 set above, and the slider stays
    // hidden.
    TwoPegs(plain, 0, 1, 0, 1);
    for (int item = 0; item < 5; ++item) {
        auto again = Open(plain);
        VtnDialogDriver a(*again);
        EXPECT_FALSE(a.Visible(D::IDC_MAGNIFY));
        a.SelectRow(D::IDC_METHOD, item);
        a.Click(IDOK);
        // A second dialog on the same scale has to find the item from the stored mode alone, which
        // checks the mapping in both directions.
        auto check = Open(plain);
        EXPECT_EQ(VtnDialogDriver(*check).CurSel(D::IDC_METHOD), item);
        VtnDialogDriver(*check).Click(IDOK);
    }
}

// The shares of the bands; T = 0 shows "0 % ".
TEST_F(DlgInspection, Statistics)
{
    ColorGradient target;
    TwoPegs(target, 2.5f, 7.5f, 0, 10);
    target.DistributionAllocCleared(4);
    // With limits 2.5 and 7.5, the values 9 and 12 lie above, 6 and 4 between and 1 below: 2, 2
    // and 1 of 5, or 40, 40 and 20 %. 12 counts although it is beyond the range's end at 10.
    for (float v : {9.0f, 6.0f, 4.0f, 1.0f, 12.0f})
        target.DistributionAdd(v);
    auto dlg = Open(target);
    VtnDialogDriver d(*dlg);
    dlg->UpdateStatistics(&target);
    EXPECT_EQ(d.Text(D::IDC_COL_OUT_MAX), "40% ");
    EXPECT_EQ(d.Text(D::IDC_MIDDLE_SHARE), "40% ");
    EXPECT_EQ(d.Text(D::IDC_COL_OUT_MIN), "20% ");
    // Allocating again drops the counts, so the total is 0 and no share can be divided out.
    target.DistributionAllocCleared(4);
    dlg->UpdateStatistics(&target);
    EXPECT_EQ(d.Text(D::IDC_MIDDLE_SHARE), "0 % ");
    ColorGradient other;
    dlg->UpdateStatistics(&other);  // another scale: ignored
    d.Click(IDOK);
}

TEST_F(DlgInspection, VtiFileRoundTripAndBadFiles)
{
    ColorGradient target;
    TwoPegs(target, -1, 1, -2, 2);
    auto dlg = Open(target);
    VtnDialogDriver d(*dlg);
    const std::string path = m_Dir + "/a.vti";
    ASSERT_TRUE(dlg->SaveGradientFile(path));
    const std::vector<unsigned char> bytes = Bytes(path);
    // Stops the test here if the file is too short for the fixed indices used below.
    ASSERT_GT(bytes.size(), 11u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4),
              (std::vector<unsigned char>{0xC0, 0x11, 0x65, 0x48}));
    // Lowest byte first. The top byte is widened to unsigned before the shift, since a value of
    // 128 or more would not fit a signed int.
    const uint32_t length = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24;
    // The length counts its own four bytes and all that follows, but not the four signature bytes.
    EXPECT_EQ(length + 4, bytes.size());
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(bytes[9], 12);
    EXPECT_EQ(bytes[10], 0);
    // Saving also enters the file in the recent list, and the count in the settings follows at
    // once.
    EXPECT_EQ(d.RowText(D::IDC_FILES, 0), path);
    EXPECT_EQ(CIniFile(VtnString(u"DlgInspection")).Load(VtnString(u"NbFile"), 0L, 5), 1L);

    // A hand-made file: a scale from -1 to 3, two pegs, legend behind.
    std::vector<unsigned char> body = {3};
    // Writes the lowest byte first whatever the machine's own byte order.
    auto u32 = [&body](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            body.push_back(static_cast<unsigned char>(v >> (8 * k)));
    };
    // Copies the bits of the float instead of converting its value: 3.0f goes out as 00 00 40 40.
    auto f32 = [&u32](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    };
    // One peg takes 13 bytes: a leading 1, two colours and a position of four bytes each.
    auto peg = [&](uint32_t before, uint32_t after, float pos) {
        body.push_back(1);
        u32(before);
        u32(after);
        f32(pos);
    };
    peg(0, 0, 0);
    peg(0x808080, 0x808080, 0);
    peg(0x808080, 0x808080, 1);
    body.insert(body.end(), {0, 0, 1, 0});  // palette flag, mode, steps
    f32(-1);
    f32(3);
    u32(0x00FF00);
    // The number of pegs that follow; it has to match the two calls below.
    body.push_back(2);
    peg(0x0000FF, 0x0000FF, 0.25f);
    peg(0xFF0000, 0xFF0000, 0.75f);
    body.insert(body.end(), {0, 0, 2});  // two empty texts, legend mode
    f32(0);
    std::vector<unsigned char> file = {0xC0, 0x11, 0x65, 0x48};
    // The body has 90 bytes; 4 for the length itself and 3 for the header bytes make 97. With the
    // signature the file has 101.
    const uint32_t block = static_cast<uint32_t>(body.size() + 7);
    for (int k = 0; k < 4; ++k)
        file.push_back(static_cast<unsigned char>(block >> (8 * k)));
    file.insert(file.end(), {1, 12, 0});
    file.insert(file.end(), body.begin(), body.end());
    const std::string made = m_Dir + "/made.vti";
    WriteBytes(made, file);
    // Loading returns 0 for success and 1 for failure, the reverse of SaveGradientFile, which
    // returns true when it worked.
    ASSERT_EQ(dlg->LoadGradientFile(made), 0);
    EXPECT_EQ(dlg->Working().m_Max, 3.0f);
    EXPECT_EQ(dlg->Working().GetPegCount(), 2);
    EXPECT_EQ(dlg->Working().m_FileText.ToUtf8(), made) << "the name is the path";
    EXPECT_EQ(target.m_LegendMode, 2);
    // The file used last moves to the top and pushes the saved one down.
    EXPECT_EQ(d.RowText(D::IDC_FILES, 0), made);
    EXPECT_EQ(d.RowText(D::IDC_FILES, 1), path);

    // Broken files: the message, the scale as it was.
    struct Broken {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* message;
        unsigned icon;
    };
    std::vector<unsigned char> badMagic = file, badType = file, newer = file, shortBlock = file;
    badMagic[0] = 0;
    badType[9] = 11;
    // Byte 11 is the first of the body, 3 in the good file. A higher number is reported as an
    // incomplete read with a warning, not as an error.
    newer[11] = 4;
    // The length field still says 97 while only 92 bytes follow the signature, so the block ends
    // too early.
    shortBlock.resize(shortBlock.size() - 5);
    const Broken broken[] = {{"magic", badMagic, "Impossible to read some", MB_ICONERROR},
                             {"type", badType, "Impossible to read some", MB_ICONERROR},
                             {"newer", newer, "Incomplete read", MB_ICONWARNING},
                             {"short", shortBlock, "Impossible to read some", MB_ICONERROR}};
    for (const Broken& b : broken) {
        const std::string p = m_Dir + "/" + b.name + ".vti";
        WriteBytes(p, b.bytes);
        const size_t shown = Script().Messages().size();
        // The answer must be queued before the load, because the message box comes up inside that
        // call.
        Script().AnswerMessageBox(IDOK);
        EXPECT_EQ(dlg->LoadGradientFile(p), 1) << b.name;
        ASSERT_EQ(Script().Messages().size(), shown + 1) << b.name;
        // rfind with position 0 can match only at the start, so this tests that the text begins
        // with the message.
        EXPECT_EQ(Script().Messages().back().text.rfind(b.message, 0), 0u) << b.name;
        // The mask keeps the icon bits and drops the button bits.
        EXPECT_EQ(Script().Messages().back().type & 0xF0, b.icon) << b.name;
        // 3 is the maximum from the good file, so a failed load has left the scale alone.
        EXPECT_EQ(dlg->Working().m_Max, 3.0f) << b.name;
    }
    d.Click(IDOK);
}

// A save whose target cannot be replaced (a folder; a read-only file when
// the user cannot write it) keeps the target and the temporary file, and
// names both.
TEST_F(DlgInspection, FailedMoveKeepsTargetAndTemporary)
{
    ColorGradient target;
    TwoPegs(target, -1, 1, -2, 2);
    auto dlg = Open(target);
    const std::string folder = m_Dir + "/folder.vti";
    ::mkdir(folder.c_str(), 0755);
    const std::string locked = m_Dir + "/locked.vti";
    WriteBytes(locked, {'o', 'l', 'd'});
    ::chmod(locked.c_str(), 0444);
    for (const std::string& path : {folder, locked}) {
        Script().AnswerMessageBox(IDOK);
        EXPECT_FALSE(dlg->SaveGradientFile(path)) << path;
        const std::string text = Script().Messages().back().text;
        EXPECT_EQ(text.rfind("Impossible to access the file " + path + ".", 0), 0u) << text;
        // The temporary file is expected in the target's own folder; its name goes on after the
        // dot, so only the beginning is searched for.
        const size_t at = text.find(m_Dir + "/3DVortanaInspastionTmp.");
        ASSERT_NE(at, std::string::npos) << text;
        // The name runs to the end of its line, or to the end of the text if no line break
        // follows.
        const std::string temp = text.substr(at, text.find('\n', at) - at);
        EXPECT_FALSE(Bytes(temp).empty()) << "the data stay in " << temp;
        std::remove(temp.c_str());
    }
    EXPECT_EQ(Bytes(locked), (std::vector<unsigned char>{'o', 'l', 'd'}));
    VtnDialogDriver(*dlg).Click(IDOK);
}

// Twelve remembered paths: item 0 and the paths at 1 to 10 stay; the
// pseudo entries load nothing.
TEST_F(DlgInspection, RecentListKeepsElevenItems)
{
    CIniFile ini{VtnString(u"DlgInspection")};
    ini.Save(VtnString(u"NbFile"), 12, 5);
    for (int i = 0; i < 12; ++i) {
        const std::string p = m_Dir + "/f" + std::to_string(i) + ".vti";
        // The files exist but hold a single byte, which is no valid scale. Loading one by mistake
        // would bring up a message, and the check for no messages below would fail.
        WriteBytes(p, {1});
        ini.Save(VtnString::FromUtf8(("File" + std::to_string(i)).c_str()), VtnString::FromUtf8(p.c_str()).m_Wide, 5);
    }
    ColorGradient target;
    TwoPegs(target, -1, 1, -2, 2);
    auto dlg = Open(target);
    VtnDialogDriver d(*dlg);
    // "Default" takes row 0 and f0 to f9 take rows 1 to 10; f10 and f11 drop out.
    ASSERT_EQ(d.RowCount(D::IDC_FILES), 11);
    EXPECT_EQ(d.RowText(D::IDC_FILES, 0), "Default");
    EXPECT_EQ(d.RowText(D::IDC_FILES, 10), m_Dir + "/f9.vti");
    // Opening the dialog already shortens the stored count from 12 to 10, before any file is
    // chosen.
    EXPECT_EQ(ini.Load(VtnString(u"NbFile"), 0L, 5), 10L);
    d.SelectRow(D::IDC_FILES, 0);
    EXPECT_TRUE(Script().Messages().empty());
    d.Click(IDOK);
}

// 32955: the visible coloured mesh is found, not the one in the recycle
// bin; one undo step shows it with the inspection representation.
TEST_F(DlgInspection, CommandFindsTheVisibleColouredComponent)
{
    auto mesh = [this](const char16_t* name, DGroup* group) {
        auto* comp = new DPolyhedron(new GPolyhedron());
        comp->SetName(name);
        // The colour scale is what makes the mesh a candidate for the command, so the binned mesh
        // differs from the shown one only in its name and group.
        comp->m_ColorScale = new ColorGradient();
        comp->m_ColorScale->InitGradient2(-1, 1);
        m_Doc.CompInsert(comp, 0, group, 0);
        return comp;
    };
    DPolyhedron* binned = mesh(u"binned", m_Doc.m_GroupTrash);
    (void)binned;
    // At this point the binned mesh is the only coloured one, so a null result shows that the
    // recycle bin is skipped.
    EXPECT_EQ(InspectionColorsCommand::GetInspectedComp(m_Doc, nullptr), nullptr);
    DPolyhedron* shown = mesh(u"shown", m_Doc.m_GroupMesh);
    // Starts from another representation, so the switch made by the command can be seen.
    shown->m_Representation = REPR_SMOOTH;
    EXPECT_EQ(InspectionColorsCommand::GetInspectedComp(m_Doc, nullptr), shown);
    // Counted after both meshes are inserted, so only the command's own step is measured.
    const unsigned long steps = m_Doc.m_UndoStack.m_Count;
    ::DlgInspection* opened = InspectionColorsCommand::Run(nullptr, m_Doc);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Caption(), "shown");
    EXPECT_EQ(shown->m_Representation, REPR_INSPECTION);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, steps + 1);
    EXPECT_EQ(shown->m_ColorScale->m_NotifyWnd, opened->Link());
    // Run returns a plain pointer that the test does not delete; OK closes the dialog and must
    // also clear the link in the scale.
    VtnDialogDriver(*opened).Click(IDOK);
    EXPECT_EQ(shown->m_ColorScale->m_NotifyWnd, nullptr);
}

}  // namespace
}  // namespace inspection_test
