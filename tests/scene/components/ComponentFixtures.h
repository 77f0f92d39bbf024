#pragma once
// Small builders for the component tests: grid meshes handed over to a
// component, a lit off-screen frame, and a block round trip through a
// temporary file.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "scene/components/SetOfLights.h"
#include "scene/document/DComp.h"
#include "scene/document/FileBlocRead.h"
#include "tests/core/mesh/TopologyTestMeshes.h"
#include "tests/scene/components/OffscreenGlFixture.h"

namespace comptest {

// A grid of nx x ny cells of side `side` in the plane z = 0, corner at
// (x0, y0), facing +z; the caller owns it.
inline GPolyhedron* Grid(int nx, int ny, double side = 1.0, double x0 = 0.0, double y0 = 0.0)
{
    std::vector<std::array<double, 3>> pts;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            pts.push_back({x0 + i * side, y0 + j * side, 0.0});
    std::vector<topotest::Tri> tris;
    auto id = [nx](int i, int j) { return j * (nx + 1) + i; };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    topotest::Mesh m;
    topotest::Build(m, pts, tris);
    GPolyhedron* poly = m.poly;
    m.poly = nullptr;
    // Bit 0 of a new triangle is set, and the flat drawing shows it as
    // selected: clear it as a cleared selection leaves it.
    for (unsigned long i = 0; i < poly->m_Triangles.GetCount(); ++i)
        poly->m_Triangles[i]->SetLowBit(0, 0);
    return poly;
}

// The component's whole block written to a temporary file, then its body
// read into `into` after the header; the bytes written are returned in
// `bytes`. Returns the reader's result (-1 when the block was not written).
inline int RoundTrip(DComp& from, DComp& into, std::string* bytes = nullptr)
{
    FILE* f = std::tmpfile();
    if (!f)
        return -1;
    const int saved = from.SaveBin(f, 0, nullptr);
    const long size = std::ftell(f);
    if (bytes) {
        bytes->assign(size_t(size), '\0');
        std::rewind(f);
        if (std::fread(bytes->data(), 1, size_t(size), f) != size_t(size))
            bytes->clear();
    }
    std::rewind(f);
    int result = -1;
    if (saved == 0 && size > 0) {
        FileBlocType type;
        FileBlocRead header(f, type);
        result = into.ReadBin(f, 0, nullptr);
    }
    std::fclose(f);
    return result;
}

inline std::string Bytes(DComp& comp)
{
    FILE* f = std::tmpfile();
    std::string out;
    if (!f)
        return out;
    if (comp.SaveBin(f, 0, nullptr) == 0) {
        out.assign(size_t(std::ftell(f)), '\0');
        std::rewind(f);
        if (std::fread(out.data(), 1, out.size(), f) != out.size())
            out.clear();
    }
    std::fclose(f);
    return out;
}

}  // namespace comptest

// The off-screen frame with the view's head light on (as the program's
// view sets it up before drawing).
class LitOffscreenTest : public OffscreenGlTest {
protected:
    void SetUp() override
    {
        OffscreenGlTest::SetUp();
        lights.CreateNewLight();
        lights.SetLightsGl(view);
    }
    void Relight() { lights.SetLightsGl(view); }
    SetOfLights lights;
};
