/*
 * Checks the text writer's output byte for byte and its handling of files that are not closed or
 * cannot be opened, then checks that the mesh export functions report failing writes as
 * exceptions.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/runtime/TextLineWriter.h"
#include "core/runtime/E_Exception.h"
#include "tests/core/mesh/MeshFileTestUtil.h"

using namespace meshfile;

TEST(TextLineWriter, LineEndsBecomeCrLfAndAnUnclosedFileIsRemoved)
{
    TempFolder dir("text-writer");
    {
        TextLineWriter out(V(dir / "a.txt"));
        out.Text("one\ntwo").Eol().Num15(0.1).Char(' ').Num15(1e-20).Char(' ').Int(-42).Format(" %s\n", "x");
        // Only a closed file is kept; the blocks below leave this call out, so the destructor ends
        // them.
        out.Close();
    }
    EXPECT_EQ(Slurp(dir / "a.txt"), "one\r\ntwo\r\n0.1 1e-20 -42 x\r\n");
    {
        TextLineWriter out(V(dir / "b.txt"));
        out.Text("partial");
    }
    EXPECT_FALSE(fs::exists(dir.path / "b.txt"));
    {
        // Dropping an unclosed append must leave the earlier content as it was: the file stays,
        // without "more".
        TextLineWriter out(V(dir / "a.txt"), TextLineWriter::Append);
        out.Text("more");
    }
    EXPECT_EQ(Slurp(dir / "a.txt"), "one\r\ntwo\r\n0.1 1e-20 -42 x\r\n");
    // The folder "no" does not exist, so the constructor itself throws.
    EXPECT_THROW(TextLineWriter(V(dir / "no/such.txt")), E_ImpossibleToOpenFile);
}

TEST(TextLineWriter, EveryWriterRaisesAFileErrorWhenItsWritesFail)
{
    std::unique_ptr<GPolyhedron> cube(Cube());
    // On Linux this device opens normally but refuses written data as if the disk were full, so
    // the error arises while writing or flushing and not on opening.
    const VtnString full("/dev/full");
    const std::vector<std::pair<const char*, std::function<long()>>> writers = {
        {"ascii DXF", [&] { return cube->SaveExplodedDxf(full, nullptr, 0); }},
        {"polyface DXF", [&] { return cube->SavePlineDxf(full, nullptr); }},
        {"MSH", [&] { return cube->SaveMsh(full, 0, nullptr); }},
        {"OBJ", [&] { return cube->SaveObj(full, nullptr, 0); }},
        {"VRML", [&] { return cube->SaveVrml2(full, 0, nullptr, VtnString("c")); }},
        {"PBI", [&] { return cube->SavePbi(full, nullptr); }},
        {"POLY", [&] { return cube->SavePoly(full, nullptr); }},
        {"MDL", [&] { return cube->SaveMdl(full, nullptr, 0.0f, nullptr, nullptr); }},
        {"STEP", [&] { return cube->SaveStep(full, nullptr); }},
        {"UNV", [&] { return cube->SaveUnv(full, nullptr); }},
        {"vertex list", [&] { return cube->SaveVerticesAsc(full, nullptr); }},
    };
    // The returned codes are ignored, since the exception alone is the expected signal; the label
    // names the format that failed to throw.
    for (const auto& w : writers)
        EXPECT_THROW(w.second(), E_FileError) << w.first;
}
