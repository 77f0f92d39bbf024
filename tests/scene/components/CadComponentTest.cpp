// The CAD library binding and the CAD display components, against the
// small CAD library the tests build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/ReadWrite.h"
#include "scene/components/CadTestLibrary.h"
#include "scene/components/E_ExplicitLoading.h"
#include "scene/components/VtnCAD_Func.h"
#include "scene/components/VtnDT_Compound.h"
#include "scene/components/VtnDT_Edge.h"
#include "scene/components/VtnDT_Face.h"
#include "scene/components/VtnDT_Shell.h"
#include "scene/components/VtnDT_Wire.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/Preference.h"

namespace {

const char* kMissingText = "E_ExplicitLoading ERROR! Failed to load dll: libVtnShape10.so";

// Runs a call and returns the message of the E_ExplicitLoading it throws, or a fixed text if it
// throws nothing. Other exception types pass through and fail the test.
template <class F>
std::string Raised(F f)
{
    try {
        f();
    } catch (const E_ExplicitLoading& e) {
        return e.m_Message;
    }
    return "nothing raised";
}

// Saves a component to a temporary file and returns the bytes. The size is taken from the file
// position after saving, so a component that writes nothing gives an empty vector. The result code
// goes out separately, and a failed save still returns what was written.
std::vector<unsigned char> Saved(DComp& comp, int* result)
{
    FILE* f = std::tmpfile();
    *result = comp.SaveBin(f, 0, nullptr);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::ftell(f)));
    std::rewind(f);
    if (!bytes.empty()) {
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
    return bytes;
}

// Rebuilds a component the way a document load does: the header is read first and sets the type,
// the registry supplies the creator for that type, and ReadBin continues from where the header
// ended. The component is returned even when reading fails, so the caller must check the result
// and delete the object in either case.
DComp* Read(const std::vector<unsigned char>& bytes, int* result)
{
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    FileBlocType type = FB_UNKNOWN;
    FileBlocRead header(f, type);
    DComp* comp = VtnFindDCompCreator(type)();
    *result = comp->ReadBin(f, 0, nullptr);
    std::fclose(f);
    return comp;
}

}  // namespace

// Each test runs in a process of its own, so the library is not yet loaded.
TEST(VtnCAD_Binding, WithoutTheLibraryEveryCallRaisesAndTriesAgain)
{
    if (VtnCAD_Func::m_HInstance)
        GTEST_SKIP() << "the CAD library is already loaded in this process";
    const std::string empty = std::filesystem::temp_directory_path() / "no-cad-library-here";
    std::filesystem::create_directories(empty);
    // The folder exists but is empty, so what fails is finding the library and not the folder
    // setting.
    ASSERT_TRUE(VtnCAD_Func::SetLibraryFolder(empty));
    EXPECT_FALSE(VtnCAD_Func::SetLibraryFolder("relative/folder"));  // only absolute folders
    // Two rounds show that a failed load is not remembered: each call looks for the library again
    // and the handle stays null. That is what lets the load further down succeed in the same
    // process.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(Raised([] { VtnCAD_Lib::GT_Edge_Ctor0(); }), kMissingText);
        EXPECT_EQ(Raised([] { VtnDT_Face face; }), kMissingText);
        EXPECT_EQ(Raised([] { VtnDT_Edge edge; }), kMissingText);
    }
    EXPECT_EQ(VtnCAD_Func::m_HInstance, nullptr);
    // Once the library is where it is looked for, the next call loads it.
    UseTestCadLibrary();
    GT_Edge* edge = VtnCAD_Lib::GT_Edge_Ctor0();
    ASSERT_NE(edge, nullptr);
    delete edge;
}

TEST(VtnCAD_Binding, WrappersReturnTheBoundResultsAndTheLibraryLoadsOnce)
{
    UseTestCadLibrary();
    GT_Wire* wire = VtnCAD_Lib::GT_Wire_Ctor0();
    ASSERT_NE(wire, nullptr);
    EXPECT_EQ(wire->TypeGet(), GT_TYPE_WIRE);
    EXPECT_EQ(VtnCAD_Lib::GT_Wire_IsClosed(wire), nullptr);  // the test library's wires are open
    GT_Compound* compound = VtnCAD_Lib::GT_Compound_Ctor0();
    TableSimpleOf<GTopology> list;
    list.RecordNewElm_I(wire);
    const unsigned int before = VtnCAD_Lib::GT_Compound_GetNumber(compound);
    // The result is the number of objects appended, here the one wire in the list, and the
    // compound's own count must rise by the same amount.
    EXPECT_EQ(VtnCAD_Lib::GT_Compound_Append_List(compound, list, 1, 0, nullptr), 1u);
    EXPECT_EQ(VtnCAD_Lib::GT_Compound_GetNumber(compound), before + 1);
    GPointDouble min, max;
    EXPECT_EQ(VtnCAD_Lib::GShape_BoundingBoxGet(wire, min, max, 0), 0);
    EXPECT_EQ(VtnCAD_Lib::GTopology_Invert(wire), 0);
    EXPECT_EQ(wire->m_Orientation, 2);
    // The wrapper calls above each need the library, yet it was loaded only once.
    EXPECT_EQ(VtnCAD_Func::LoadCount(), 1);
    delete wire;
    delete compound;
}

TEST(VtnCAD_Binding, AMissingFunctionIsNamed)
{
    UseTestCadLibrary();
    // Loads the library first, so that the failure below is about the function name and not about
    // a missing library.
    VtnCAD_Func::LoadPtrFunctionsGlobal();
    try {
        VtnCAD_Func::Bind("VtnStepIgesModel_Import");
        FAIL() << "nothing raised";
    } catch (const E_Exception& e) {
        EXPECT_STREQ(e.m_Message, "E_ExplicitLoading ERROR! Function not found: VtnStepIgesModel_Import");
    }
}

TEST(VtnDT_Components, ConstructorsTakeTheirDefaultsAndNames)
{
    UseTestCadLibrary();
    // The preferences have to be set before the components are built, because the constructors
    // read the deviations from them. The edge takes the curve value and the shell the surface
    // value.
    PrefGlobal.m_DefaultCADCurveDeviation = 0.05;
    PrefGlobal.m_DefaultCADSurfaceDeviation = 0.2;
    VtnDT_Edge edge;
    VtnDT_Wire wire;
    VtnDT_Face face;
    VtnDT_Shell shell;
    VtnDT_Compound compound;
    EXPECT_EQ(edge.m_Name.ToUtf8(), "Curve");
    EXPECT_EQ(wire.m_Name.ToUtf8(), "Contour");
    EXPECT_EQ(face.m_Name.ToUtf8(), "Face");
    EXPECT_EQ(shell.m_Name.ToUtf8(), "Shell");
    EXPECT_EQ(compound.m_Name.ToUtf8(), "CAD Compound");
    EXPECT_FLOAT_EQ(edge.m_Deviation, 0.05f);
    EXPECT_FLOAT_EQ(shell.m_Deviation, 0.2f);
    // Without an object: nothing drawn, saved or picked.
    int result = 0;
    // A component built without a CAD object reports 1 from saving and from displaying, and writes
    // no bytes at all.
    EXPECT_TRUE(Saved(face, &result).empty());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(face.Display(1, nullptr), 1);
    GCompSel pick;
    EXPECT_EQ(edge.IsSelected(pick, 2, 0, 1), 0);
}

TEST(VtnDT_Components, CircleEdgeShowsItsCentreAndTextsComeFromTheObjects)
{
    UseTestCadLibrary();
    VtnDT_Edge edge(VtnCAD_Lib::GT_Edge_Ctor0());
    GPointDouble centre;
    ASSERT_TRUE(edge.CircleCentre(centre));  // the test library's edges are circles of diameter 1
    EXPECT_DOUBLE_EQ(centre.x, 0.5);
    VtnDT_Wire wire(VtnCAD_Lib::GT_Wire_Ctor0());
    EXPECT_EQ(wire.GetProperty(0).ToUtf8(), "Contour CAD :\r\n\t Nb Curves : 3 \r\n\t Closed : no ");
    VtnDT_Shell shell(VtnCAD_Lib::GT_Shell_Ctor0());
    EXPECT_EQ(shell.GetProperty(0).ToUtf8(), "Shell CAD :\r\n\t Nb Faces : 6 \r\n\t Closed : yes ");
    VtnDT_Edge copy(edge);
    ASSERT_NE(copy.GetEdge(), nullptr);
    // Copying a component duplicates the CAD object behind it, so the copy and the original do not
    // share an edge.
    EXPECT_NE(copy.GetEdge(), edge.GetEdge());
    EXPECT_EQ(copy.GetEdge()->TypeGet(), GT_TYPE_EDGE);
}

TEST(VtnDT_Components, PropertyTextsDescribeTheCurveAndTheSurface)
{
    UseTestCadLibrary();
    // With radius 0.5 the perimeter is 2 * pi * 0.5 = 3.141593. The same text is expected again
    // below as the base curve of the arc.
    const std::string circle = "CIRCLE Curve3D\r\n\tRadius: 0.500000\r\n\tLength (perimeter): 3.141593\r\n\tNormal: "
                               "0.000000 0.000000 1.000000\r\n\tCenter: 0.500000, 0.000000, 0.000000";
    VtnDT_Edge edge(VtnCAD_Lib::GT_Edge_Ctor0());
    EXPECT_EQ(edge.GetProperty(0).ToUtf8(), "Curve CAD: \r\n" + circle);
    // An arc names its ends, then its basis circle.
    VtnDT_Wire wire(VtnCAD_Lib::GT_Wire_Ctor0());
    // The wire has three edges, and the second holds the arc from 1/3 to 2/3. Swapping the curve
    // pointers lets the edge component describe that arc without building one.
    GT_Edge* second = wire.GetWire()->EdgeGet(1);
    std::swap(edge.GetEdge()->m_Curve3d, second->m_Curve3d);
    EXPECT_EQ(edge.GetProperty(0).ToUtf8(), "Curve CAD: \r\nTRIMMED CURVE \r\n\tFirst Point: 0.333333 0.000000 "
                                            "0.000000\r\n\tLast Point: 0.666667 0.000000 0.000000\r\n\t Base Curve "
                                            ":\r\n\t" + circle);
    // Swaps back so that each edge again holds its own curve before the objects are destroyed.
    std::swap(edge.GetEdge()->m_Curve3d, second->m_Curve3d);
    // Without a curve only the heading.
    GC3d_Curve* curve = edge.GetEdge()->m_Curve3d;
    // The pointer is kept in a local and put back after the check, so the edge does not lose its
    // curve.
    edge.GetEdge()->m_Curve3d = nullptr;
    EXPECT_EQ(edge.GetProperty(0).ToUtf8(), "Curve CAD: \r\n");
    edge.GetEdge()->m_Curve3d = curve;

    VtnDT_Face face(VtnCAD_Lib::GT_Face_Ctor0());
    EXPECT_EQ(face.GetProperty(0).ToUtf8(),
              "Face CAD : \nFaceSphere Surface \r\n\t Center: 1.000000, 2.000000, 3.000000\r\n\t Radius: 4.000000\r\n ");
}

TEST(VtnDT_Components, FaceBlockVersionFollowsThePreferenceAndReadsBack)
{
    UseTestCadLibrary();
    for (int store : {1, 0}) {
        PrefGlobal.m_SaveCADDiscretization = store;
        VtnDT_Face face(VtnCAD_Lib::GT_Face_Ctor0());
        face.m_Red = 0.25f;
        int result = -1;
        const std::vector<unsigned char> bytes = Saved(face, &result);
        ASSERT_EQ(result, 0);
        // Byte 7 is the first after the block header and holds the version: 3 when the
        // discretisation is stored, 1 when it is not. Reading restores the choice into
        // m_StoreDiscretisation.
        EXPECT_EQ(bytes[7], store ? 3 : 1);
        DComp* back = Read(bytes, &result);
        EXPECT_EQ(result, 0);
        VtnDT_Face* typed = dynamic_cast<VtnDT_Face*>(back);
        ASSERT_NE(typed, nullptr);
        ASSERT_NE(typed->GetFace(), nullptr);
        EXPECT_EQ(typed->GetFace()->m_StoreDiscretisation, store);
        EXPECT_FLOAT_EQ(typed->m_Red, 0.25f);
        delete back;
    }
    // PrefGlobal is shared by the whole process, so a value left at 1 would change what later
    // saves write.
    PrefGlobal.m_SaveCADDiscretization = 0;
}

TEST(VtnDT_Components, AVersionTwoFaceSkipsItsOldDiscretisation)
{
    UseTestCadLibrary();
    PrefGlobal.m_SaveCADDiscretization = 0;
    VtnDT_Face face(VtnCAD_Lib::GT_Face_Ctor0());
    int result = -1;
    std::vector<unsigned char> bytes = Saved(face, &result);
    ASSERT_EQ(result, 0);
    // The saved block is version 1; it is relabelled as version 2 and given the older
    // discretisation data at its end, which the reader has to step over.
    bytes[7] = 2;
    // Flag, version 2, a value, no mesh, then four polyline tables of 0.
    const unsigned char old[] = {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), std::begin(old), std::end(old));
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    // The length in the first four bytes must be rewritten to cover the appended data, or it would
    // still describe the shorter block.
    std::memcpy(bytes.data(), &length, 4);
    DComp* back = Read(bytes, &result);
    EXPECT_EQ(result, 0);
    EXPECT_NE(dynamic_cast<VtnDT_Face*>(back)->GetFace(), nullptr);
    delete back;
    // A version the class does not know, and a cut block.
    for (std::size_t keep : {std::size_t(0), std::size_t(12)}) {
        std::vector<unsigned char> bad = bytes;
        if (keep)
            bad.resize(keep);
        else
            bad[7] = 4;
        back = Read(bad, &result);
        EXPECT_EQ(result, keep ? 2 : 3);
        EXPECT_EQ(dynamic_cast<VtnDT_Face*>(back)->GetFace(), nullptr);
        delete back;
    }
}

TEST(VtnDT_Components, EveryKindRoundTripsAndCompoundAppendKeepsSurfaces)
{
    UseTestCadLibrary();
    std::vector<DComp*> comps = {new VtnDT_Edge(VtnCAD_Lib::GT_Edge_Ctor0()), new VtnDT_Wire(VtnCAD_Lib::GT_Wire_Ctor0()),
                                 new VtnDT_Shell(VtnCAD_Lib::GT_Shell_Ctor0()),
                                 new VtnDT_Compound(VtnCAD_Lib::GT_Compound_Ctor0())};
    for (DComp* comp : comps) {
        int result = -1;
        const std::vector<unsigned char> bytes = Saved(*comp, &result);
        ASSERT_EQ(result, 0);
        DComp* back = Read(bytes, &result);
        EXPECT_EQ(result, 0);
        // The exact class is compared, which shows that the type in the block header led the
        // registry to the right creator.
        EXPECT_EQ(typeid(*back), typeid(*comp));
        delete back;
    }
    VtnDT_Compound compound(VtnCAD_Lib::GT_Compound_Ctor0());
    VtnDT_Face empty;
    TableSimpleOf<VtnDT_Surface> sources, used;
    // The cast is valid because the third entry of comps is the shell created above; reordering
    // that list would break it.
    sources.RecordNewElm_I(static_cast<VtnDT_Surface*>(comps[2]));
    sources.RecordNewElm_I(&empty);
    // The face without a CAD object is passed over, so one of the two sources counts. The used
    // table receives the source pointer itself, not a copy, which is why the components are
    // deleted only after these checks.
    EXPECT_EQ(compound.Append(sources, used, 0, nullptr), 1u);
    ASSERT_EQ(used.m_Count, 1u);
    EXPECT_EQ(used.GetAt(0), comps[2]);
    for (DComp* comp : comps)
        delete comp;
}
