#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/runtime/ReadWrite.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "scene/document/FakeView.h"
#include "scene/document/Preference.h"
#include "scene/document/TestComponents.h"

namespace {

class ProjectFileTest : public ::testing::Test {
protected:
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the six X characters in
    // place, so m_Dir holds the real folder name afterwards.
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        m_Dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtnproject-XXXXXX";
        ASSERT_NE(::mkdtemp(m_Dir.data()), nullptr);
        m_Unit = PrefGlobal.m_LengthUnit;
    }
    // GoogleTest runs this even when a test stops at a failed ASSERT, so a changed unit does not
    // leak into the next test.
    void TearDown() override
    {
        PrefGlobal.m_LengthUnit = m_Unit;
        std::filesystem::remove_all(m_Dir);
    }
    // Widens one byte to one UTF-16 unit, which fits ASCII paths; Narrow gives the same path for
    // the standard streams.
    std::u16string Path(const std::string& name) const
    {
        const std::string p = m_Dir + "/" + name;
        return std::u16string(p.begin(), p.end());
    }
    std::string Narrow(const std::string& name) const { return m_Dir + "/" + name; }
    // A file that cannot be opened gives an empty vector, so the tests check a size or a save
    // result before they index into it.
    static std::vector<unsigned char> Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The temporary stream closes at the end of the statement, so the bytes are flushed before a
    // test reads the file again. An existing file is replaced.
    static void Write(const std::string& path, const std::vector<unsigned char>& bytes)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    // Collects standard output only. A script that fails, or a pipe that cannot be opened, leaves
    // the expected text out and so fails the caller's comparison.
    static std::string Run(const std::string& command)
    {
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return output;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        ::pclose(pipe);
        return output;
    }
    static std::string Data()
    {
        const char* root = std::getenv("VTN_TEST_DATA");
        return std::string(root ? root : "tests/data") + "/scene/";
    }
    static std::string Walker() { return Data() + "project_walk.py"; }
    // The system's Python, with the distribution's imaging package.
    static std::string Python()
    {
        return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    }

    // A document with a view, a mesh, a point in a folder, a polyline.
    void Fill(DCompTree& doc)
    {
        // The document takes over what is inserted; nothing here deletes it. The accented and
        // Chinese names force characters that do not fit in ASCII through the file.
        DPolyhedron* mesh = new DPolyhedron(new GPolyhedron());
        mesh->SetName(u"Mesh \u00e9");
        doc.CompInsert(mesh, 0, doc.m_GroupMesh, 0);
        DGroup* folder = new DGroup();
        folder->SetName(u"Folder \u4e2d");
        doc.CompInsert(folder, 0, doc.m_Root, 0);
        doc.CompInsert(NewPoint(u"P", 2.5), 0, folder, 0);
        doc.CompInsert(NewPolyline(u"Line"), 0, doc.m_GroupContour, 0);
        doc.CompInsert(new DPoint(static_cast<GPointComp*>(nullptr)), 0, doc.m_GroupContour, 0);  // no entity: left out
    }
    static void Attach(DCompTree& doc, FakeView& view)
    {
        view.m_Tree = &doc;
        // The index is taken before the view is recorded, so the first view gets 0. The first one
        // attached also stays the current scene.
        view.m_SceneIndex = static_cast<uint32_t>(doc.m_Scenes.m_Count);
        doc.m_Scenes.RecordNewElm_I(&view);
        if (!doc.m_CurScene)
            doc.m_CurScene = &view;
    }

    std::string m_Dir;
    // If SetUp fails before it stores the real unit, TearDown still runs and writes this value.
    int32_t m_Unit = 2;
};

TEST_F(ProjectFileTest, LayoutThumbnailAndRoundTrip)
{
    DCompTree doc;
    FakeView view;
    Attach(doc, view);
    view.m_Zoom = 2.5;
    view.m_Radius = 42.0;
    view.m_LastX = 17;
    view.m_Matrix[3] = 0.25;
    Fill(doc);
    // Selected as well as temporary, so that the save has to clear the selection along with the
    // group.
    DPoint* scratch = NewPoint(u"Scratch");
    doc.CompInsert(scratch, 0, doc.m_GroupTemp, 0);
    doc.SelectionInsert(scratch);
    // The new unit must show up in the file header, as bytes 5 to 8.
    PrefGlobal.m_LengthUnit = 6;
    ASSERT_EQ(doc.SaveBin(Path("a.vtn").c_str(), 0, nullptr), 0);
    EXPECT_EQ(doc.m_GroupTemp->m_Children.m_Count, 0u);  // saving empties "Temporary objects"
    EXPECT_EQ(doc.m_Sel.m_Count, 0u);
    EXPECT_EQ(view.m_Stamps, 1);
    ASSERT_EQ(view.m_Overlays.size(), 1u);
    EXPECT_FALSE(view.m_Overlays[0]);  // rendered without the overlay
    EXPECT_TRUE(view.m_Overlay);
    EXPECT_EQ(view.m_Zoom, 2.5);  // the camera put back
    const std::vector<unsigned char> a = Bytes(Narrow("a.vtn"));
    // 480074 is the 9-byte file header plus the 480065-byte thumbnail block, so the fixed offsets
    // below lie inside the file.
    ASSERT_GT(a.size(), 480074u);
    // Four magic bytes, the version byte 3, then the length unit 6 as a 32-bit little-endian
    // number.
    const std::vector<unsigned char> head = {0xC0, 0x11, 0x65, 0x48, 0x03, 6, 0, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(a.begin(), a.begin() + 9), head);
    // A block's length counts its own 7-byte header. The bitmap is 58 bytes of headers plus 400 *
    // 400 * 3 = 480000 bytes of pixels, which makes 480058.
    EXPECT_EQ(LoadLittleEndian<uint32_t>(a.data() + 9), 480058u + 7u);
    EXPECT_EQ(a[13], 1);
    EXPECT_EQ(LoadLittleEndian<uint16_t>(a.data() + 14), 32);
    EXPECT_EQ(a[16], 'B');
    EXPECT_EQ(a[17], 'M');
    EXPECT_EQ(LoadLittleEndian<uint32_t>(a.data() + 18), 480058u);
    EXPECT_EQ(LoadLittleEndian<uint32_t>(a.data() + 26), 58u);

    // The picture opens in PIL as the view rendered it, stamp included.
    const std::string bmp = Narrow("thumb.bmp");
    // The bitmap starts at 16: 9 bytes of file header and 7 of block header.
    Write(bmp, std::vector<unsigned char>(a.begin() + 16, a.begin() + 16 + 480058));
    // The expected colours fix the row order too: at column 300 of the top row, red is 300 - 256 =
    // 44 and green 399 - 256 = 143, so green counts rows from the bottom.
    const std::string check = Run(Python() + " -c \"from PIL import Image; im=Image.open('" + bmp +
                                  "'); print(im.format, im.size, im.mode, im.getpixel((0,399)), im.getpixel((5,399)), "
                                  "im.getpixel((300,0)))\"");
    EXPECT_EQ(check, "BMP (400, 400) RGB (0, 0, 17) (5, 0, 7) (44, 143, 7)\n");

    const std::string walk = Run(Python() + " '" + Walker() + "' '" + Narrow("a.vtn") + "'");
    EXPECT_NE(walk.find("\nOK\n"), std::string::npos) << walk;
    EXPECT_EQ(walk.find("split layout"), std::string::npos);  // one view: no block 31

    DCompTree back;
    FakeView view2;
    Attach(back, view2);
    // Set to another value first, so that the 6 checked below can only come from the file.
    PrefGlobal.m_LengthUnit = 2;
    ASSERT_EQ(back.ReadBin(Path("a.vtn").c_str(), 0, nullptr), 0);
    EXPECT_EQ(PrefGlobal.m_LengthUnit, 6);
    EXPECT_EQ(view2.m_Zoom, 2.5);
    EXPECT_EQ(view2.m_Radius, 42.0);
    EXPECT_EQ(view2.m_LastX, 17);
    EXPECT_EQ(view2.m_Matrix[3], 0.25);
    // Six standard groups and the user's folder make seven, with the trash group still last.
    ASSERT_EQ(back.m_Root->m_Children.m_Count, 7u);
    EXPECT_EQ(back.m_GroupTrash, back.m_Root->m_Children.GetAt(6));
    EXPECT_EQ(back.m_GroupMesh->m_Children.m_Count, 1u);
    // Two components went into this group; the point without an entity was not written.
    EXPECT_EQ(back.m_GroupContour->m_Children.m_Count, 1u);
    DComp* folder = back.GetCompFromName(u"Folder \u4e2d", 0, 0, 1);
    ASSERT_NE(folder, nullptr);
    EXPECT_NE(back.GetCompFromName(u"P", 0, 0, 0), nullptr);
    // Saving the document just read must give the same bytes, thumbnail included, which also
    // covers the fields not compared one by one.
    ASSERT_EQ(back.SaveBin(Path("b.vtn").c_str(), 0, nullptr), 0);
    EXPECT_EQ(Bytes(Narrow("b.vtn")), a);
}

void SplitInto(FakeView* view)
{
    // The fake layout makes the document three views, as the split code would.
    DCompTree* doc = view->m_Tree;
    // Static, because the document keeps pointers to these views after the function returns. The
    // IsPresent test keeps a repeated call from recording a view twice.
    static FakeView extra[2];
    for (FakeView& v : extra) {
        if (doc->m_Scenes.IsPresent(static_cast<OpenGLScene*>(&v)))
            continue;
        v.m_Tree = doc;
        v.m_SceneIndex = static_cast<uint32_t>(doc->m_Scenes.m_Count);
        doc->m_Scenes.RecordNewElm_I(&v);
    }
}

TEST_F(ProjectFileTest, ThreeViewsWriteThreeRecords)
{
    DCompTree doc;
    FakeView views[3];
    for (FakeView& v : views)
        Attach(doc, v);
    // Each view gets a value of its own, so a record that landed in the wrong view would show.
    views[0].m_Layout = VtnString(u"H(0,V(1,2))");
    views[1].m_Zoom = 3.0;
    views[2].m_RatioX = 0.25f;
    Fill(doc);
    ASSERT_EQ(doc.SaveBin(Path("s.vtn").c_str(), 0, nullptr), 0);
    const std::string walk = Run(Python() + " '" + Walker() + "' '" + Narrow("s.vtn") + "'");
    EXPECT_NE(walk.find("split layout 'H(0,V(1,2))': 3 views"), std::string::npos) << walk;
    EXPECT_NE(walk.find("\nOK\n"), std::string::npos) << walk;

    DCompTree back;
    FakeView first;
    // The reading document starts with one view; this hook supplies the other two, so that the
    // second and third saved records have somewhere to go.
    first.m_OnSplitLayout = &SplitInto;
    Attach(back, first);
    ASSERT_EQ(back.ReadBin(Path("s.vtn").c_str(), 0, nullptr), 0);
    EXPECT_TRUE(first.m_LayoutSet == VtnString(u"H(0,V(1,2))"));
    ASSERT_EQ(back.m_Scenes.m_Count, 3u);
    EXPECT_EQ(back.m_Scenes.GetAt(1)->m_Zoom, 3.0);
    EXPECT_EQ(static_cast<FakeView*>(back.m_Scenes.GetAt(2))->m_RatioX, 0.25f);
    EXPECT_TRUE(first.m_Activated);
}

TEST_F(ProjectFileTest, WithoutViewTheDefaultCameraAndABackgroundThumbnail)
{
    DCompTree doc;
    doc.m_BackColor1 = 0x00123456;
    ASSERT_EQ(doc.SaveBin(Path("n.vtn").c_str(), 0, nullptr), 0);
    const std::vector<unsigned char> b = Bytes(Narrow("n.vtn"));
    // The pixels start at 16 + 58 = 74. A colour 0x00123456 therefore holds blue in its high byte,
    // 0x12, and red in its low byte, 0x56.
    EXPECT_EQ(b[74], 0x12);  // blue, green, red
    EXPECT_EQ(b[75], 0x34);
    EXPECT_EQ(b[76], 0x56);
    const std::size_t view = 9 + 480065;  // block 1
    EXPECT_EQ(LoadLittleEndian<uint16_t>(b.data() + view + 5), 1);
    EXPECT_EQ(LoadLittleEndian<double>(b.data() + view + 7 + 5 + 48), 1.0);        // zoom
    EXPECT_EQ(LoadLittleEndian<double>(b.data() + view + 7 + 5 + 64), 1.0);        // view direction x
    EXPECT_EQ(LoadLittleEndian<double>(b.data() + view + 7 + 5 + 72), -1.0);       // y
    // Block 1 has 7 bytes of header and 93 of its own data, so the state block starts 100 bytes
    // on; its first value follows another 7-byte header.
    EXPECT_EQ(LoadLittleEndian<double>(b.data() + view + 100 + 7), 1000.0);        // radius
    const std::string walk = Run(Python() + " '" + Walker() + "' '" + Narrow("n.vtn") + "'");
    EXPECT_NE(walk.find("\nOK\n"), std::string::npos) << walk;
}

TEST_F(ProjectFileTest, OlderLayoutsGainTheirStandardGroups)
{
    DCompTree doc;
    const std::string fixture = Data() + "project_v1.vtn";
    const std::u16string path(fixture.begin(), fixture.end());
    // Code 4 still means a loaded document, as the checks on the groups below show.
    ASSERT_EQ(doc.ReadBin(path.c_str(), 0, nullptr), 4);  // no view state
    ASSERT_EQ(doc.m_Root->m_Children.m_Count, 6u);
    const uint64_t ids[6] = {1000, 1001, 1002, 1003, 1004, 1005};
    for (unsigned long i = 0; i < 6; ++i)
        EXPECT_EQ(doc.m_Root->m_Children.GetAt(i)->m_Id, ids[i]);
    EXPECT_EQ(Name(doc.m_GroupCloud), u"Cloud Group");
    EXPECT_EQ(doc.m_GroupTemp->m_Children.m_Count, 0u);  // its content deleted
    EXPECT_EQ(doc.m_GroupMesh->m_Children.m_Count, 1u);  // the user folder kept
    EXPECT_EQ(doc.m_GroupCAD->m_Children.m_Count, 0u);
    EXPECT_EQ(doc.m_GroupTrash->m_Children.m_Count, 0u);
    EXPECT_EQ(Name(doc.m_Root), u"All objects");

    // A version-2 file with six groups: they take 1000 to 1005 whatever they held.
    std::vector<unsigned char> v2;
    {
        DCompTree source;
        // Ids 77 to 82 differ from the standard ones, so the 1000 to 1005 found later must have
        // been assigned by the reader.
        for (unsigned long i = 0; i < 6; ++i)
            dynamic_cast<DGroup*>(source.m_Root->m_Children.GetAt(i))->m_Id = 77 + i;
        ASSERT_EQ(source.SaveBin(Path("v2.vtn").c_str(), 0, nullptr), 0);
        v2 = Bytes(Narrow("v2.vtn"));
        // Byte 4 is the file version, just after the magic; the rest of the file stays as version
        // 3 wrote it.
        v2[4] = 2;
        Write(Narrow("v2.vtn"), v2);
    }
    DCompTree second;
    ASSERT_EQ(second.ReadBin(Path("v2.vtn").c_str(), 0, nullptr), 0);
    for (unsigned long i = 0; i < 6; ++i)
        EXPECT_EQ(second.m_Root->m_Children.GetAt(i)->m_Id, ids[i]);
}

TEST_F(ProjectFileTest, BadFilesGiveTheirCodesAndLeaveTheDocument)
{
    DCompTree source;
    Fill(source);
    ASSERT_EQ(source.SaveBin(Path("good.vtn").c_str(), 0, nullptr), 0);
    const std::vector<unsigned char> good = Bytes(Narrow("good.vtn"));
    const std::size_t viewBlock = 9 + 480065;
    // 480074 + 7 + 93 = 480174, where block 30 starts inside block 1.
    const std::size_t stateBlock = viewBlock + 7 + 93;

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        long result;
    };
    std::vector<Case> cases;
    std::vector<unsigned char> b = good;
    b[0] = 0;
    cases.push_back({"bad magic", b, 2});
    b = good;
    b[4] = 4;
    cases.push_back({"version 4", b, 3});
    b = good;
    // Offset 18 is the bitmap's own size field, 2 bytes into the bitmap.
    StoreLittleEndian<uint32_t>(b.data() + 18, 10);  // thumbnail size below 14
    cases.push_back({"small thumbnail", b, 2});
    b = good;
    StoreLittleEndian<uint32_t>(b.data() + 18, 0x7FFFFFFF);
    cases.push_back({"thumbnail beyond its block", b, 2});
    // Keeps 84 bytes of the bitmap while the block's length still claims 480065.
    b = std::vector<unsigned char>(good.begin(), good.begin() + 100);
    cases.push_back({"cut inside the thumbnail", b, 2});
    b = good;
    // This is the first byte of block 1's data, not the version byte in its header, which sits at
    // offset 4.
    b[viewBlock + 7] = 2;
    cases.push_back({"block 1 version", b, 3});
    b = good;
    StoreLittleEndian<uint16_t>(b.data() + stateBlock + 5, 7);
    cases.push_back({"unexpected block", b, 3});
    for (const Case& c : cases) {
        Write(Narrow("bad.vtn"), c.bytes);
        DCompTree doc;
        // A component already in the document shows whether a failed read touched it: its parent
        // and the six root groups must be unchanged.
        DPoint* mine = NewPoint(u"Mine");
        doc.CompInsert(mine, 0, doc.m_GroupContour, 0);
        EXPECT_EQ(doc.ReadBin(Path("bad.vtn").c_str(), 0, nullptr), c.result) << c.what;
        EXPECT_EQ(mine->m_Parent, doc.m_GroupContour) << c.what;
        EXPECT_EQ(doc.m_Root->m_Children.m_Count, 6u) << c.what;
    }
    DCompTree doc;
    EXPECT_EQ(doc.ReadBin(Path("missing.vtn").c_str(), 0, nullptr), 1);

    // No block 30: the tree straight after block 1 reads with 4.
    std::vector<unsigned char> noState(good.begin(), good.begin() + static_cast<long>(stateBlock));
    // Leaves out the whole state block, 7 + 176 = 183 bytes.
    noState.insert(noState.end(), good.begin() + static_cast<long>(stateBlock + 7 + 176), good.end());
    // Block 1 encloses everything up to the end of the file, so its length has to shrink with the
    // cut, or the file would count as damaged instead.
    StoreLittleEndian<uint32_t>(noState.data() + viewBlock, static_cast<uint32_t>(noState.size() - viewBlock));
    Write(Narrow("nostate.vtn"), noState);
    DCompTree four;
    EXPECT_EQ(four.ReadBin(Path("nostate.vtn").c_str(), 0, nullptr), 4);
    EXPECT_EQ(four.m_GroupMesh->m_Children.m_Count, 1u);
}

TEST_F(ProjectFileTest, UnknownRecordGivesThreeWithTheRestLoaded)
{
    DCompTree source;
    source.CompInsert(NewPoint(u"Kept"), 0, source.m_GroupContour, 0);
    source.CompInsert(NewPolyline(u"Unknown"), 0, source.m_GroupContour, 0);
    ASSERT_EQ(source.SaveBin(Path("u.vtn").c_str(), 0, nullptr), 0);
    std::vector<unsigned char> b = Bytes(Narrow("u.vtn"));
    // Retype the polyline's block (type 9) as type 13, which no class reads.
    const std::vector<unsigned char> name = {'U', 'n', 'k', 'n', 'o', 'w', 'n'};
    auto at = std::search(b.begin(), b.end(), name.begin(), name.end());
    ASSERT_NE(at, b.end());
    std::size_t p = static_cast<std::size_t>(at - b.begin());
    // Walks back from the name to the nearest version byte 1 followed by type 9, which is the
    // header of the polyline's block.
    while (p > 0 && !(b[p] == 1 && LoadLittleEndian<uint16_t>(b.data() + p + 1) == 9))
        --p;
    // Only the type changes. The length stays right, so the end of the block can still be found.
    StoreLittleEndian<uint16_t>(b.data() + p + 1, 13);
    Write(Narrow("u.vtn"), b);
    DCompTree doc;
    EXPECT_EQ(doc.ReadBin(Path("u.vtn").c_str(), 0, nullptr), 3);
    EXPECT_NE(doc.GetCompFromName(u"Kept", 0, 0, 0), nullptr);
    EXPECT_EQ(doc.GetCompFromName(u"Unknown", 0, 0, 0), nullptr);
}

TEST_F(ProjectFileTest, UnwritableTargetsAreReported)
{
    DCompTree doc;
    // A target that cannot be opened gives 3, unlike the failed writes below.
    EXPECT_EQ(doc.SaveBin(Path("no/such/folder.vtn").c_str(), 0, nullptr), 3);
    // On Linux this device opens normally but refuses written data as if the disk were full, so
    // the failure appears after the open.
    if (std::filesystem::exists("/dev/full")) {
        const std::u16string full = u"/dev/full";
        EXPECT_EQ(doc.SaveBin(full.c_str(), 0, nullptr), 1);  // every write fails late
    }
}

}  // namespace
