// The surface-set component without pixels: what each representation
// shows, the property text, the block, and drawing that leaves the face
// meshes untouched.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/measure/GSurf.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/ReadWrite.h"
#include "scene/components/DSurf.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/FileBlocRead.h"
#include "scene/components/ComponentTestMeshes.h"

namespace {

// Two faces whose boxes differ from the set's, and one curve of each group.
GSurf* TwoFaceSet()
{
    GSurf* set = new GSurf();
    // The second face reaches 200 in y against 50 for the first, so the middle of the set's box is
    // at y 100 while the first face's own middle is at 25. The drawing test needs that gap to tell
    // the two centres apart.
    set->Group(GSurf::Faces).m_Children.RecordNewElm_I(BoxMesh(100, 50, 10));
    set->Group(GSurf::Faces).m_Children.RecordNewElm_I(BoxMesh(100, 200, 10, 100, 0, 0));
    // Counting from FreeEdges to VIso relies on those enumerators being consecutive. The round
    // trip later expects exactly one child in the VIso group, which comes from here.
    for (int g = GSurf::FreeEdges; g <= GSurf::VIso; ++g)
        set->Group(g).m_Children.RecordNewElm_I(StraightLine(3, g));
    return set;
}

// Adds up the vertices of the face meshes as GetPolyTable hands them out. Taken before and after
// drawing, the sum changes if drawing adds, merges or drops vertices in the source meshes.
unsigned long VertexCount(GSurf& set)
{
    unsigned long n = 0;
    TableSimpleOf<GPolyhedron> faces = set.GetPolyTable(0);
    for (unsigned long i = 0; i < faces.m_Count; ++i)
        n += faces.GetAt(i)->m_Vertices.GetCount();
    return n;
}

}  // namespace

TEST(DSurf, RepresentationsChooseWiresAndFaces)
{
    // The still flag matters for the rotation kinds: REPR_SMOOTH_ROTATION_WIRE with still 0 gives
    // wires alone, and REPR_FLAT_ROTATION_WIRE with still 1 gives faces alone. REPR_FLAT_WIRE
    // keeps both even with still 0.
    struct Case {
        int representation;
        short still;
        bool wires, faces;
    } cases[] = {
        {REPR_SMOOTH, 1, false, true},          {REPR_WIRE, 1, true, false},
        {REPR_SMOOTH_WIRE, 1, true, true},      {REPR_FLAT_WIRE, 0, true, true},
        {REPR_SMOOTH_ROTATION_WIRE, 0, true, false}, {REPR_FLAT_ROTATION_WIRE, 1, false, true},
        {REPR_INSPECTION, 0, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DSurf::WantsWires(c.representation, c.still), c.wires) << c.representation;
        EXPECT_EQ(DSurf::WantsFaces(c.representation, c.still), c.faces) << c.representation;
    }
}

TEST(DSurf, DrawingLeavesTheFaceMeshesUntouchedAndKeepsItsTables)
{
    DSurf surf(TwoFaceSet());
    const unsigned long before = VertexCount(*surf.m_Entity);
    ASSERT_EQ(surf.Display(1, nullptr), 0);  // no context current: GL calls do nothing
    EXPECT_EQ(VertexCount(*surf.m_Entity), before);
    // An assertion rather than an expectation, because GetAt(0) below needs a table to exist.
    ASSERT_GT(surf.m_DisplayTables.m_Count, 0u);
    EXPECT_DOUBLE_EQ(surf.m_TablesCentre.y, 100.0);  // the set's box, not the first face's
    const VtnGlTable* first = surf.m_DisplayTables.GetAt(0);
    Matrix3x4 move;
    move.InitRotZ(GPointDouble(0, 0, 0), 0.5);
    surf *= move;
    surf.Display(1, nullptr);
    EXPECT_EQ(surf.m_DisplayTables.GetAt(0), first);  // transformed in place, not rebuilt
    // Dropping the display list must empty the tables too. The next Display then has to build them
    // again from the faces, which is why the vertex count is checked once more at the end.
    surf.DeleteDisplayList();
    EXPECT_EQ(surf.m_DisplayTables.m_Count, 0u);
    surf.Display(1, nullptr);
    EXPECT_GT(surf.m_DisplayTables.m_Count, 0u);
    EXPECT_EQ(VertexCount(*surf.m_Entity), before);
}

TEST(DSurf, PropertyTextShowsDeviationAndIntegrity)
{
    GSurf* set = new GSurf();
    set->Group(GSurf::Faces).m_Children.RecordNewElm_I(BoxMesh(200, 20, 20));
    // The expected text shows 2 for this value, which matches 0.01 of the box's length of 200: a
    // negative deviation is shown scaled by the size, not as stored.
    set->m_Deviation = -0.01f;
    set->m_Closed = 3;
    set->m_Integrity = 1;
    DSurf surf(set);
    const std::string text = surf.GetProperty(0).ToUtf8();
    EXPECT_EQ(text, "SURFACE\r\n\tNumber of faces: 1\r\n\tClosed: yes\r\n\tDeviation representation error: 2"
                    "\r\n\tBad integrity");
    // The set is changed behind the component, so the second text proves that GetProperty reads
    // the entity at each call. Zero deviation gives words instead of a number, zero integrity
    // drops the last line, and zero closed leaves its label without a value.
    set->m_Deviation = 0.0f;
    set->m_Integrity = 0;
    set->m_Closed = 0;
    EXPECT_EQ(surf.GetProperty(0).ToUtf8(),
              "SURFACE\r\n\tNumber of faces: 1\r\n\tClosed: \r\n\tDeviation representation error: Adapted to local curvature");
    EXPECT_EQ(DSurf().GetProperty(0).ToUtf8(), "SURFACE\r\n\tNo geometrical object attached !");
}

TEST(DSurfBlock, RoundTripAndBadInput)
{
    GSurf* set = TwoFaceSet();
    set->m_Deviation = 0.25f;
    set->m_Closed = 4;
    set->m_Integrity = 7;
    DSurf surf(set);
    FILE* f = std::tmpfile();
    ASSERT_EQ(surf.SaveBin(f, 0, nullptr), 0);
    // The position after saving is the length of the block, from which the last cut below is
    // worked out.
    const long size = std::ftell(f);
    std::rewind(f);
    FileBlocType type = FB_UNKNOWN;
    FileBlocRead header(f, type);
    ASSERT_EQ(type, FB_SURF);
    // The component is made through the registry from the type in the header, as a document reader
    // would do it, so the test also fails if the surface block has no creator.
    DComp* comp = VtnFindDCompCreator(type)();
    ASSERT_EQ(comp->ReadBin(f, 0, nullptr), 0);
    DSurf* back = dynamic_cast<DSurf*>(comp);
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->m_Entity->m_Deviation, 0.25f);
    EXPECT_EQ(back->m_Entity->m_Closed, 4);
    EXPECT_EQ(back->m_Entity->m_Integrity, 7);
    EXPECT_EQ(back->m_Entity->GetPolyTable(0).m_Count, 2u);
    EXPECT_EQ(back->m_Entity->Group(GSurf::VIso).m_Children.m_Count, 1u);
    delete comp;

    // Cut anywhere inside the set, the block reads as a failure.
    for (long keep : {8L, 40L, size - 3}) {
        std::rewind(f);
        std::vector<unsigned char> bytes(static_cast<std::size_t>(keep));
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        FILE* cut = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), cut);
        std::rewind(cut);
        FileBlocRead h(cut, type);
        // The creator is asked for FB_SURF by name, so the outcome does not hang on what type the
        // shortened header gave.
        DComp* c = VtnFindDCompCreator(FB_SURF)();
        EXPECT_NE(c->ReadBin(cut, 0, nullptr), 0) << keep;
        delete c;
        std::fclose(cut);
    }
    std::fclose(f);

    // A component without an entity reports 1 and leaves the file position at 0, so no partial
    // block is left behind for a reader to stumble on.
    DSurf empty;
    FILE* out = std::tmpfile();
    EXPECT_EQ(empty.SaveBin(out, 0, nullptr), 1);
    EXPECT_EQ(std::ftell(out), 0);
    std::fclose(out);
}
