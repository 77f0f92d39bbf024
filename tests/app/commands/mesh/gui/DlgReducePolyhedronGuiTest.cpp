// The reduction dialog on real wx controls (under Xvfb): with one
// 1,000-vertex mesh selected it opens on the Angle page in vertex-count mode
// with 1000 and 2000 filled in; a screenshot of it is kept for review.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/mesh/DlgReducePolyhedron.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiScript.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "tests/app/WxGuiTest.h"
#include "scene/document/SettingsFixture.h"

namespace {


// A closed mesh of exactly 1,000 vertices: a 25 x 40 torus grid.
GPolyhedron* Torus1000()
{
    auto* poly = new GPolyhedron;
    // 40 steps around the ring times 25 around the tube give 1,000 vertices, and two triangles per
    // cell give 2,000 triangles.
    const int nu = 40, nv = 25;
    std::vector<GVertex1*> v;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // The tube has radius 1 and its centre runs at distance 2 from the axis. Neither angle
            // reaches the full turn, so no vertex is doubled at the seam.
            const double a = 2 * M_PI * i / nu, b = 2 * M_PI * j / nv;
            auto* p = new GVertex1((2 + std::cos(b)) * std::cos(a), (2 + std::cos(b)) * std::sin(a), std::sin(b));
            poly->RegisterVertex(p);
            // The push order puts vertex (i, j) at index j * nu + i, which the triangle loop
            // relies on.
            v.push_back(p);
        }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // The remainders join the last column and row to the first, which closes the mesh. For
            // i = 39, j = 24 the corners are 999, 960, 0 and 39.
            GVertex1* a = v[j * nu + i];
            GVertex1* b = v[j * nu + (i + 1) % nu];
            GVertex1* c = v[((j + 1) % nv) * nu + (i + 1) % nu];
            GVertex1* d = v[((j + 1) % nv) * nu + i];
            // Both triangles share the diagonal a-c and run the same way round, so the orientation
            // agrees over the whole surface.
            for (GTriangle1* t : {new GTriangle1(poly, a, b, c), new GTriangle1(poly, a, c, d)}) {
                poly->RegisterTriangle(t);
                // Each vertex refers to one triangle that uses it; later triangles overwrite
                // earlier ones, so the last one registered stays.
                for (GVertex1* x : t->m_Vertex)
                    x->m_Triangle = t;
            }
        }
    return poly;
}

}  // namespace

// Fresh settings folders: the dialog opens on the page the profile saved.
class ReduceDialogGui : public SettingsFixture {};

TEST_F(ReduceDialogGui, OneThousandVertexMeshOpensOnTheAnglePageInVertexCountMode)
{
    // Declared before the backend, which keeps only its address.
    VtnUiScript script;
    auto backend = std::make_unique<VtnUiWxBackend>();
    backend->SetScript(&script);
    VtnUi::Install(std::move(backend));

    DCompTree doc;
    auto* comp = new DPolyhedron(Torus1000());
    comp->SetName(u"Torus");
    doc.CompInsert(comp, 0, doc.m_GroupMesh, 0);
    doc.SelectionInsert(comp);

    DlgReducePolyhedron dlg(doc);
    // The selection is read before the dialog opens, since the counts shown in its fields come
    // from the selected mesh.
    dlg.CollectSelection();
    // Only queued here; the checks run inside DoModal below, while the window exists.
    script.RunDialog([&](VtnDialogDriver& d) {
        // The Angle page is a dialog of its own with its own controls, so it needs a second
        // driver.
        VtnDialogDriver angle(dlg.m_Angle);
        EXPECT_EQ(d.CurSel(DlgReducePolyhedron::IdTab), 0);
        EXPECT_EQ(angle.Check(DlgTabReduceAngle::IdCountMode), 1);
        EXPECT_EQ(angle.Text(DlgTabReduceAngle::IdVertexTarget), "1000");
        EXPECT_EQ(angle.Text(DlgTabReduceAngle::IdTriangleTarget), "2000");
        auto* peer = dynamic_cast<VtnWxDialogPeer*>(dlg.Peer());
        ASSERT_NE(peer, nullptr);
        // The same field is read again from the wx control itself, so the text is known to have
        // reached the screen widget and not just the dialog's own data.
        auto* text = dynamic_cast<wxTextCtrl*>(dynamic_cast<VtnWxDialogPeer*>(dlg.m_Angle.Peer())
                                                   ->Control(DlgTabReduceAngle::IdVertexTarget));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetValue(), "1000");
        wxWindow* window = peer->Window();
        const std::filesystem::path file = KeepScreenshot(WindowShot(window), "DlgReducePolyhedron-angle.png");
        ASSERT_FALSE(file.empty());
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
        // Ends the modal loop; without it DoModal would not return.
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(script.Unconsumed(), 0u);
    VtnUi::Install(nullptr);
}
