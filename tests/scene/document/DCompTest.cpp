/*
 * The tests cover DComp's naming, per-view visibility, colour queries, place in the document tree
 * and common binary record. Record and ReadRecord pass a component through a temporary file as a
 * byte vector, so a test can look at the version byte, cut the data short or compare two records.
 * HandRecord builds the older layouts byte by byte, and the same reading path takes them. Fields a
 * record does not carry must keep the values the target had before the read.
 */
#include "scene/document/DComp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/FakeView.h"
#include "scene/document/TestComponents.h"

namespace {

TEST(DComp, GenericNamesCountForTheWholeProcess)
{
    TestComp a;
    TestComp b;
    const std::u16string first = Name(&a), second = Name(&b);
    ASSERT_EQ(first.rfind(u"Component ", 0), 0u);
    ASSERT_EQ(first.size(), 14u);  // four digits at least
    // The prefix "Component " has ten characters, so the number starts at index 10. Only
    // differences between numbers are tested, because other tests in the same process may already
    // have used some.
    const int n = std::stoi(std::string(first.begin() + 10, first.end()));
    const int m = std::stoi(std::string(second.begin() + 10, second.end()));
    EXPECT_EQ(m, n + 1);
    TestComp c;
    const std::u16string third = Name(&c);
    EXPECT_EQ(std::stoi(std::string(third.begin() + 10, third.end())), m + 1);
    EXPECT_NE(a.m_Id, b.m_Id);
}

// One naming case: the names already under the root, the component's own name, the optional word
// to add and its mode, then the resulting name and the number returned.
struct NameCase {
    std::vector<const char16_t*> tree;
    const char16_t* name;
    const char16_t* word;
    int mode;
    const char16_t* expected;
    unsigned int number;
};

TEST(DComp, MakeGenericNameCases)
{
    // The trailing number is dropped and the lowest free one taken: with Mesh 1, 2 and 4 present,
    // "Mesh 12" becomes "Mesh 3". Mode 0 puts the word in front and mode 1 after the base name,
    // and a word already in front is not doubled. After a degree sign no blank precedes the
    // number. "Part  7x" does not end in a number, so it takes none from "Part".
    const NameCase cases[] = {
        {{u"Mesh 1", u"Mesh 2", u"Mesh 4"}, u"Mesh 12", nullptr, 0, u"Mesh 3", 3},
        {{u"Cloud 1"}, u"Mesh 12", nullptr, 0, u"Mesh 1", 1},
        {{}, u"Angle\u00B0", nullptr, 0, u"Angle\u00B01", 1},
        {{u"Mesh 3"}, u"Mesh 3", u"Stretched", 0, u"Stretched Mesh 1", 1},
        {{u"Stretched Mesh 1"}, u"Mesh 3", u"Stretched", 0, u"Stretched Mesh 2", 2},
        {{u"Stretched Mesh 1"}, u"Stretched Mesh 1", u"Stretched", 0, u"Stretched Mesh 2", 2},
        {{}, u"Mesh 3", u"Copy", 1, u"Mesh Copy 1", 1},
        {{u"Part  7x"}, u"Part", nullptr, 0, u"Part 1", 1},
    };
    for (const NameCase& c : cases) {
        DGroup root;
        for (const char16_t* n : c.tree)
            root.Insert(new TestComp(n), 0);
        TestComp* comp = new TestComp(c.name);
        // The component sits one level below the names it must avoid, so the search has to start
        // from the root passed in and not from the component's own group.
        DGroup* sub = new DGroup();
        root.Insert(sub, 0);
        sub->Insert(comp, 0);
        EXPECT_EQ(comp->MakeGenericName(root, nullptr, c.word, c.mode), c.number)
            << std::string(c.expected, c.expected + std::char_traits<char16_t>::length(c.expected));
        EXPECT_EQ(Name(comp), std::u16string(c.expected));
    }
}

TEST(DComp, MakeGenericNameSkipsTheExcludedGroupsChildren)
{
    DGroup root;
    DGroup* bin = new DGroup();
    bin->SetName(u"Mesh 1");  // its own name counts
    root.Insert(bin, 0);
    bin->Insert(new TestComp(u"Mesh 2"), 0);
    TestComp* comp = new TestComp(u"Mesh 9");
    root.Insert(comp, 0);
    // 2 is free only because "Mesh 2" lies in the excluded group; with that child counted, the
    // result would be 3.
    EXPECT_EQ(comp->MakeGenericName(root, bin, nullptr, 0), 2u);
}

TEST(DComp, VisibilityMaskFollowsSplitsAndRemovals)
{
    // Bit n of the mask stands for view n. A split copies the view's bit into a new place just
    // above it and moves the higher bits up: 0x05 split at view 1 has bit 1 clear, so bit 2
    // becomes clear and the old bit 2 moves to 3, giving 0x09. Bit 7 falls out, as 0x80 becoming
    // 0x00 shows. A removal drops the bit and moves the higher ones down: 0x0A without view 1
    // gives 0x04.
    struct Case {
        unsigned char mask;
        uint32_t view;
        bool split;
        unsigned char expected;
    } cases[] = {
        {0x01, 0, true, 0x03}, {0x06, 0, false, 0x03}, {0x80, 0, true, 0x00}, {0x81, 6, true, 0x01},
        {0xFF, 7, false, 0x7F}, {0x05, 1, true, 0x09}, {0x0A, 1, false, 0x04},
    };
    for (const Case& c : cases) {
        TestComp comp;
        comp.SetVisibilityMask(c.mask);
        FakeView view;
        view.m_SceneIndex = c.view;
        if (c.split)
            comp.OnSceneSplit(&view);
        else
            comp.OnSceneRemoved(&view);
        EXPECT_EQ(comp.GetVisibilityMask(), c.expected) << int(c.mask) << " " << c.view;
        EXPECT_EQ(comp.IsVisible(&view), ((c.expected >> c.view) & 1) != 0);
    }
}

TEST(DComp, ColourQueriesFollowVisibilityAndSelection)
{
    TestComp comp;
    comp.SetColors(0x00123456UL);
    // Mode 2 answers only for a selected component, and mode 1, used at the end, only for a
    // visible one.
    EXPECT_EQ(comp.GetColor(2), VTN_NO_COLOR);
    // SetObjectColor returns 1 when it changes nothing and 0 when it sets the colour. Its second
    // argument is the colour the component must have now, with VTN_ANY_COLOR for no such
    // condition.
    EXPECT_EQ(comp.SetObjectColor(0xFF, VTN_ANY_COLOR, 2), 1);
    comp.m_SelectionState = 2;
    EXPECT_EQ(comp.GetColor(2), 0x00123456UL);
    EXPECT_EQ(comp.SetObjectColor(0xFF, 0x00ABCDEF, 2), 1);  // another colour asked
    EXPECT_EQ(comp.SetObjectColor(0xFF, 0x00123456, 2), 0);
    EXPECT_EQ(comp.GetColor(0), 0xFFUL);
    comp.SetVisibilityMask(0);
    EXPECT_EQ(comp.GetColor(1), VTN_NO_COLOR);
}

TEST(DComp, InSceneOnlyUnderTheRootOutsideTemporaryObjects)
{
    DCompTree doc;
    TestComp* inCloud = new TestComp();
    TestComp* inTemp = new TestComp();
    TestComp* inBin = new TestComp();
    TestComp free;
    doc.m_GroupCloud->Insert(inCloud, 0);
    doc.m_GroupTemp->Insert(inTemp, 0);
    doc.m_GroupTrash->Insert(inBin, 0);
    EXPECT_EQ(inCloud->IsInScene(), 1);
    // Unlike the temporary group, the trash counts as part of the scene.
    EXPECT_EQ(inBin->IsInScene(), 1);
    EXPECT_EQ(inTemp->IsInScene(), 0);
    EXPECT_EQ(free.IsInScene(), 0);
    EXPECT_EQ(doc.m_Root->IsInScene(), 0);
    DGroup loose;
    TestComp* orphan = new TestComp();
    loose.Insert(orphan, 0);
    EXPECT_EQ(orphan->IsInScene(), 0);
    // The search covers what lies below the given group, not the group itself, so the root's own
    // id finds nothing.
    EXPECT_EQ(DComp::GetDCompFromId(*doc.m_Root, doc.m_Root->m_Id), nullptr);
    EXPECT_EQ(DComp::GetDCompFromId(*doc.m_Root, inBin->m_Id), inBin);
    EXPECT_EQ(DComp::GetDCompFromId(*doc.m_Root, 1005), doc.m_GroupTrash);
    // SetInvisible with undo in the temporary group records nothing.
    inTemp->SetInvisible(true, nullptr);
    EXPECT_EQ(doc.m_UndoStack.m_Count, 0u);
    inCloud->SetInvisible(true, nullptr);
    EXPECT_EQ(doc.m_UndoStack.m_Count, 1u);
}

// --- The common record ---

std::vector<unsigned char> Record(DComp& comp)
{
    // The stream starts at 0, so its position after the save is the record's length. Byte 0 of the
    // result is the record's version.
    FILE* f = std::tmpfile();
    EXPECT_EQ(comp.SaveBinCommon(f, 0, nullptr), 0);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
}

int ReadRecord(DComp& comp, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::tmpfile();
    // An empty vector leaves the file empty, which is how the end-of-file case is tested.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Besides going back to the start, the rewind is what C requires between writing and reading
    // on one stream.
    std::rewind(f);
    const int result = comp.ReadBinCommon(f, 0, nullptr);
    std::fclose(f);
    return result;
}

TEST(DComp, CommonRecordVersionsFollowDeviationAndTransparency)
{
    // The writer picks the version from what it must store: 5 with the default deviation -0.1 and
    // no real transparency, 6 for a transparency such as 128, 8 for a deviation that has been set.
    // A transparency of 3 counts as none. The 200 is the target's earlier value, left alone
    // because version 5 carries no transparency.
    struct Case {
        float deviation;
        uint8_t transparency;
        uint8_t version;
        uint8_t readTransparency;
    } cases[] = {{-0.1f, 255, 5, 200}, {-0.1f, 3, 5, 200}, {-0.1f, 128, 6, 128}, {0.25f, 255, 8, 255}};
    for (const Case& c : cases) {
        TestComp source(u"Mesh \u00e9\u4e2d");
        source.m_Deviation = c.deviation;
        source.m_Transparency = c.transparency;
        source.SetColors(0.25f, 0.5f, 0.75f);
        source.m_PointSize = 3.5f;
        source.m_LineWidth = 2.0f;
        source.m_StippleFactor = -3;
        source.m_StipplePattern = 0xF0F0;
        source.m_FrontSide = -1;
        source.m_Representation = REPR_FLAT_WIRE;
        source.m_VisibilityMask = 0x05;
        const std::vector<unsigned char> bytes = Record(source);
        EXPECT_EQ(bytes[0], c.version);
        TestComp target;
        target.m_Transparency = 200;
        ASSERT_EQ(ReadRecord(target, bytes), 0);
        EXPECT_EQ(target.m_Transparency, c.readTransparency);
        EXPECT_EQ(target.m_Id, source.m_Id);
        EXPECT_TRUE(target.m_Name == source.m_Name);
        EXPECT_EQ(target.m_Green, 0.5f);
        EXPECT_EQ(target.m_PointSize, 3.5f);
        EXPECT_EQ(target.m_LineWidth, 2.0f);
        EXPECT_EQ(target.m_StippleFactor, -3);
        EXPECT_EQ(target.m_StipplePattern, 0xF0F0);
        EXPECT_EQ(target.m_Representation, REPR_FLAT_WIRE);
        EXPECT_EQ(target.m_VisibilityMask, 0x05);
        // Only version 8 carries the front side and the deviation.
        EXPECT_EQ(target.m_FrontSide, c.version == 8 ? -1 : 1);
        EXPECT_EQ(target.m_Deviation, c.version == 8 ? c.deviation : -0.1f);
    }
}

// A version-1 record by hand: mask, colour, material, integer point size and
// the 4 front-side bytes; everything later keeps the reader's values.
std::vector<unsigned char> HandRecord(uint8_t version, int32_t a = 0, int32_t b = 0)
{
    std::vector<unsigned char> r;
    // Values are added as raw bytes in the machine's own order, without padding between fields.
    const auto put = [&r](const void* p, std::size_t n) {
        r.insert(r.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
    r.push_back(version);
    r.push_back(0x03);
    const float floats[8] = {0.1f, 0.2f, 0.3f, 1.0f, 1.0f, 0.4f, 0.7f, 0.0f};
    put(floats, sizeof floats);
    // Versions 1 and 2 store the point size as an integer and later ones as a float. Both take
    // four bytes, so reading the wrong type would not shift the fields that follow but would give
    // a wrong size.
    if (version <= 2) {
        const int32_t size = 4;
        put(&size, 4);
    } else {
        const float size = 4.0f;
        put(&size, 4);
    }
    const int32_t front = -1;
    put(&front, 4);
    if (version >= 2) {
        r.push_back(1);  // narrow text, 8-bit length
        r.push_back(2);
        r.push_back('A');
        r.push_back('b');
    }
    if (version >= 4) {
        r.push_back(2);
        r.push_back(0);
    }
    // Version 5 adds the id, the line width and the stipple factor and pattern, in this order.
    if (version >= 5) {
        const uint64_t id = 77;
        put(&id, 8);
        const float width = 6.0f;
        put(&width, 4);
        const int16_t factor = 2;
        put(&factor, 2);
        const uint16_t pattern = 0x00FF;
        put(&pattern, 2);
    }
    if (version >= 6)
        r.push_back(99);
    // The pair belongs to version 7 alone, so this is a test for equality, unlike the growing
    // conditions above.
    if (version == 7) {
        put(&a, 4);
        put(&b, 4);
    }
    return r;
}

TEST(DComp, OlderRecordsKeepWhatTheyLack)
{
    TestComp target(u"Keep");
    target.m_LineWidth = 9.0f;
    const uint64_t id = target.m_Id;
    // One target goes through versions 1, 2 and 6 in turn. Each read may change only what its
    // version carries, so the name stays "Keep" until version 2 and the id stays the same until
    // version 6.
    ASSERT_EQ(ReadRecord(target, HandRecord(1)), 0);
    EXPECT_EQ(target.m_PointSize, 4.0f);
    EXPECT_EQ(target.m_VisibilityMask, 0x03);
    EXPECT_EQ(target.m_FrontSide, 1);  // read and ignored
    EXPECT_EQ(Name(&target), u"Keep");
    EXPECT_EQ(target.m_LineWidth, 9.0f);
    EXPECT_EQ(target.m_Id, id);
    ASSERT_EQ(ReadRecord(target, HandRecord(2)), 0);
    EXPECT_EQ(Name(&target), u"Ab");
    ASSERT_EQ(ReadRecord(target, HandRecord(6)), 0);
    EXPECT_EQ(target.m_Id, 77u);
    EXPECT_EQ(target.m_Transparency, 99);
    EXPECT_EQ(target.m_Representation, REPR_WIRE);
}

TEST(DComp, Version7DeviationRule)
{
    // Two positive numbers give the smaller, so 3 and 8 give 3 in either order. If only one is
    // positive, that one is taken, whichever place it has. With -2 and -3 the result is -3.
    struct Case {
        int32_t a, b;
        float expected;
    } cases[] = {{-1, 5, 5}, {5, -1, 5}, {0, 7, 7}, {7, 0, 7}, {3, 8, 3}, {8, 3, 3}, {-2, -3, -3}};
    for (const Case& c : cases) {
        TestComp target;
        ASSERT_EQ(ReadRecord(target, HandRecord(7, c.a, c.b)), 0);
        EXPECT_EQ(target.m_Deviation, c.expected) << c.a << "," << c.b;
    }
}

TEST(DComp, BadRecordsGiveTheirCodes)
{
    TestComp target;
    // Code 2 means the data ended too early, 3 an unknown version, here 0 or 9, and 1 a name that
    // could not be read.
    EXPECT_EQ(ReadRecord(target, {}), 2);
    EXPECT_EQ(ReadRecord(target, {0}), 3);
    EXPECT_EQ(ReadRecord(target, {9}), 3);
    std::vector<unsigned char> cut = HandRecord(6);
    // This removes the transparency byte and the two bytes of the stipple pattern, so the record
    // ends after the stipple factor.
    cut.resize(cut.size() - 3);
    EXPECT_EQ(ReadRecord(target, cut), 2);
    std::vector<unsigned char> badName = HandRecord(2);
    // The length byte still announces two characters, but only the A is left.
    badName.resize(badName.size() - 1);  // the text ends inside
    EXPECT_EQ(ReadRecord(target, badName), 1);
}

}  // namespace

#include "scene/colorscale/ColorGradient.h"

namespace {

TEST(DComp, CommonRecordCarriesTheColourScale)
{
    TestComp source;
    source.m_Deviation = 0.5f;  // version 8
    source.m_ColorScale = new ColorGradient();
    source.m_ColorScale->InitGradient(-1.0f, 2.0f);
    const std::vector<unsigned char> bytes = Record(source);
    EXPECT_EQ(bytes[0], 8);
    TestComp target;
    target.m_ColorScale = new ColorGradient();  // replaced by the one read
    ASSERT_EQ(ReadRecord(target, bytes), 0);
    ASSERT_NE(target.m_ColorScale, nullptr);
    EXPECT_EQ(target.m_ColorScale->GetPegCount(), source.m_ColorScale->GetPegCount());
    // Writing the target again must give the same bytes, which covers the id, the name and the
    // whole scale at once.
    EXPECT_EQ(Record(target), bytes);
    // Copies and assignment take a deep copy of the scale.
    TestComp copy(target);
    ASSERT_NE(copy.m_ColorScale, nullptr);
    EXPECT_NE(copy.m_ColorScale, target.m_ColorScale);
    DAspect plain;
    // The cast selects DAspect's own assignment, leaving the DComp part alone. The source has no
    // scale, so the copy must lose the one it had.
    static_cast<DAspect&>(copy) = plain;
    EXPECT_EQ(copy.m_ColorScale, nullptr);
}

}  // namespace
