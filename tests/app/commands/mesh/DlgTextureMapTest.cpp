// Texture mapping on documents built in memory: photos loaded from picture
// files written here, reference points by scripted two-click picks giving a
// calibrated camera, the preview, removals that renumber the photos, OK as
// one undo step, Cancel, the camera page's conventions and CCD coupling,
// camera files through the page, and the views borrowed for the image mode.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/commands/mesh/CameraDefFile.h"
#include "app/commands/mesh/DlgTextureMap.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/TopologyTestMeshes.h"
#include "core/runtime/GVertex1.h"
#include "core/texture/VtnTexRefPoint.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureManager.h"
#include "core/texture/VtnTextureMap.h"
#include "platform/gl/VtnEglContext.h"
#include "platform/gl/VtnGlError.h"
#include "platform/gl/VtnGlFramebuffer.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"
#include "scene/document/VtnDocTextureFactory.h"
#include "tests/app/commands/mesh/ScriptedPicking.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

constexpr int kWidth = 300, kHeight = 200;
constexpr double kX0 = 1000.0, kY0 = 1000.0;  // the mesh, away from the photo's pixel positions

// A 24-bit BMP of width x height with a gradient.
void WriteBmp(const std::string& path, int width, int height)
{
    const int row = (width * 3 + 3) / 4 * 4;
    const uint32_t size = 54 + uint32_t(row) * uint32_t(height);
    std::string b(size, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    b[26] = 1, b[28] = 24;
    put32(34, uint32_t(row) * uint32_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = 54 + size_t(y) * size_t(row) + size_t(x) * 3;
            b[at] = char(x % 256), b[at + 1] = char(y % 256), b[at + 2] = char(128);
        }
    std::ofstream(path, std::ios::binary) << b;
}

// The document outlives the view that looks at it.
struct TextureDocument {
    DCompTree m_Doc;
};

class DlgTextureMapTest : public DialogFixture, protected TextureDocument, public ScriptedPicking {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
        // Textures without a display image: no OpenGL here.
        delete m_Doc.m_TextureMgr;
        m_Doc.m_TextureMgr = new VtnTextureManager;
        m_Picture = m_Dir + "/photo.bmp";
        WriteBmp(m_Picture, kWidth, kHeight);
        // A JPEG made by another program when libjpeg's tools are there.
        if (std::system("command -v cjpeg >/dev/null 2>&1") == 0) {
            const std::string ppm = m_Dir + "/photo.ppm", jpg = m_Dir + "/photo.jpg";
            {
                std::ofstream out(ppm, std::ios::binary);
                out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x)
                        out << char(x % 256) << char(y % 256) << char(128);
            }
            if (std::system(("cjpeg -quality 95 '" + ppm + "' > '" + jpg + "'").c_str()) == 0)
                m_Picture = jpg;
        }
    }
    // A flat 200 x 150 grid of 10 x 10 cells, selected.
    DPolyhedron* AddFlatMesh()
    {
        topotest::Mesh m;
        topotest::Grid(m, 10);
        for (GVertex1* v : m.v) {
            v->x = kX0 + v->x * 20.0;
            v->y = kY0 + v->y * 15.0;
        }
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        comp->SetName(u"Flat");
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    // A pinhole camera 600 above the grid's middle, slightly turned, whose
    // 30 x 20 sensor sees all of it.
    static void SetTruth(VtnTextureMap::CamDef& d)
    {
        d.m_Focal = 50;
        d.m_PixelSize = 0.1f;
        d.m_Sensor[0] = 30, d.m_Sensor[1] = 20;
        d.m_Origin = GPointDouble(kX0 + 100, kY0 + 75, 600);
        d.m_Convention = 0;
        d.m_Unit = 1;
        d.m_Omega = 2;
        d.m_Phi = -3;
        d.m_Kappa = 5;
    }
    static std::unique_ptr<VtnTextureMap> Truth()
    {
        auto map = std::make_unique<VtnTextureMap>();
        map->m_Texture = new VtnTexture;
        map->m_Texture->IncrementRefCnt();
        map->m_Texture->m_Width = kWidth;
        map->m_Texture->m_Height = kHeight;
        SetTruth(map->m_CamDef);
        GPointDouble c;
        GVector3 d;
        EXPECT_EQ(map->ComputeTransformation(c, d), 0);
        return map;
    }
    std::unique_ptr<DlgTextureMap> Open()
    {
        auto dlg = std::make_unique<DlgTextureMap>(m_Doc);
        EXPECT_TRUE(dlg->Open());
        return dlg;
    }

    std::string m_Picture;
};

// A view of the document drawn off screen, as the program's window draws
// it, into a framebuffer of its own in a context the views share.
class PictureView : public SceneView {
public:
    PictureView(VtnEglContext& context, int width, int height) : m_Context(context)
    {
        m_Context.MakeCurrent();
        m_Frame = std::make_unique<VtnGlFramebuffer>(width, height);
        m_Camera.SetViewport(width, height);
    }
    ~PictureView() override
    {
        m_Context.MakeCurrent();
        m_Frame.reset();
    }
    bool MakeContextCurrent() override
    {
        m_Context.MakeCurrent();
        m_Frame->Bind();
        return true;
    }
    void LoadMatrices() override
    {
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(m_Camera.m_Projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(m_Camera.m_ModelView);
    }
    // One white light from the viewer, lighting both sides as the
    // document's lights do, no ambient light: a surface square to the
    // viewer shows its own colours. The camera's look-at is in its
    // projection, so the light is placed in world coordinates.
    void SetLights() override
    {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const float position[4] = {float(m_ViewDir.x), float(m_ViewDir.y), float(m_ViewDir.z), 0.0f},
                    white[4] = {1.0f, 1.0f, 1.0f, 1.0f},
                    none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightfv(GL_LIGHT0, GL_AMBIENT, none);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_SPECULAR, none);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
        glEnable(GL_COLOR_MATERIAL);
    }
    void PaintGl() override
    {
        SetLights();
        glEnable(GL_DEPTH_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        LoadMatrices();
        if (m_Tree->m_Root)
            m_Tree->m_Root->Display(1, this);
        glFinish();
        m_Picture = m_Frame->ReadPicture();
    }
    // The view painted now.
    const VtnGlPicture& Paint()
    {
        m_Picture = VtnGlPicture();
        DrawScene();
        return m_Picture;
    }

    VtnEglContext& m_Context;
    std::unique_ptr<VtnGlFramebuffer> m_Frame;
    VtnGlPicture m_Picture;
};

// Every channel of a within tolerance of b's.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Rotation of InitRot: the transposed product in the convention's order.
Eigen::Matrix3d Rotation(int convention, int unit, const double fields[3])
{
    const double f = unit == 0 ? 1.0 : (unit == 1 ? M_PI / 180.0 : M_PI / 200.0);
    double axes[3];
    DlgTextureByCamDef::FieldsToAxes(convention, fields, axes);
    const Eigen::Matrix3d rx = Eigen::AngleAxisd(axes[0] * f, Eigen::Vector3d::UnitX()).toRotationMatrix();
    const Eigen::Matrix3d ry = Eigen::AngleAxisd(axes[1] * f, Eigen::Vector3d::UnitY()).toRotationMatrix();
    const Eigen::Matrix3d rz = Eigen::AngleAxisd(axes[2] * f, Eigen::Vector3d::UnitZ()).toRotationMatrix();
    Eigen::Matrix3d m = convention == 0 ? rx * ry * rz : (convention == 1 ? ry * rx * rz : rz * rx * ry);
    m.transposeInPlace();
    // Terrestrial angles are turned a quarter about X from aerial ones.
    if (convention == 2)
        m = Eigen::AngleAxisd(-M_PI / 2, Eigen::Vector3d::UnitX()).toRotationMatrix() * m;
    return m;
}

}  // namespace

TEST_F(DlgTextureMapTest, TwelvePickedPointsCalibrateTheCameraAndOkTexturesInOneStep)
{
    DPolyhedron* source = AddFlatMesh();
    Attach(m_Doc);
    Frame();
    const unsigned long undoBefore = m_Doc.m_UndoStack.m_Count;
    auto dlg = Open();
    ASSERT_TRUE(dlg->AddPhoto(m_Picture));
    EXPECT_TRUE(dlg->ImageShown());
    VtnTextureMap* photo = dlg->CurrentPhoto();
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->m_Texture->m_Width, kWidth);

    const std::unique_ptr<VtnTextureMap> truth = Truth();
    std::vector<GPointDouble> points;
    for (int i = 0; i < 12; ++i)
        points.emplace_back(kX0 + 15 + 170 * ((i * 7) % 12) / 11.0, kY0 + 10 + 130 * ((i * 5) % 12) / 11.0, 0.0);
    VtnDialogDriver page(dlg->RefPtPage());
    for (const GPointDouble& p : points) {
        double uv[2];
        ASSERT_TRUE(truth->ProjectPtToImage(p, uv, 0));
        // The photo first (the image shows), then the mesh.
        Click(uv[0] * kWidth, (1.0 - uv[1]) * kHeight, 0.0);
        Click(p.x, p.y, p.z);
        page.Click(DlgTextureByRefPt::IDC_ADD);
    }
    ASSERT_EQ(photo->m_RefPoints.m_Count, 12u);
    EXPECT_EQ(photo->m_RefPoints.GetAt(0)->m_Name.ToUtf8(), "Point_1");
    EXPECT_EQ(photo->m_RefPoints.GetAt(11)->m_Name.ToUtf8(), "Point_12");
    EXPECT_EQ(page.RowCount(DlgTextureByRefPt::IDC_LIST), 12);
    EXPECT_NEAR(photo->m_RefPoints.GetAt(3)->x, points[3].x, 0.5);
    // The camera page shows the computed camera, read-only.
    EXPECT_TRUE(VtnDialogDriver(dlg->CamDefPage()).Visible(DlgTextureByCamDef::IDC_UNLOCK));
    EXPECT_FALSE(VtnDialogDriver(dlg->CamDefPage()).Enabled(DlgTextureByCamDef::IDC_FOCAL));

    GPointDouble c;
    GVector3 d;
    ASSERT_EQ(photo->ComputeTransformation(c, d), 0);
    for (const GPointDouble& p : points) {
        double a[2], b[2];
        ASSERT_TRUE(truth->ProjectPtToImage(p, a, 0));
        ASSERT_TRUE(photo->ProjectPtToImage(p, b, 0));
        EXPECT_LT(std::hypot((a[0] - b[0]) * kWidth, (a[1] - b[1]) * kHeight), 2.0);
    }

    VtnDialogDriver d2(*dlg);
    d2.Click(DlgTextureMap::IDC_PREVIEW);
    EXPECT_FALSE(dlg->ImageShown());
    EXPECT_FALSE(dlg->Modified());
    DPolyhedron* copy = dlg->Copy();
    EXPECT_EQ(copy->m_Representation, REPR_TEXTURED);
    for (unsigned long i = 0; i < copy->m_Entity->m_Triangles.GetCount(); ++i)
        ASSERT_EQ(copy->m_Entity->m_Triangles.GetAt(i)->m_TextureNumber, 0) << i;

    d2.Click(IDOK);
    EXPECT_FALSE(dlg->IsWindow());
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore + 1);
    EXPECT_TRUE(m_Doc.IsInTrash(source));
    EXPECT_EQ(source->GetName().ToUtf8(), "Original Flat");
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(0), copy);
    EXPECT_EQ(copy->m_Entity->m_TextureMaps.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_TRUE(copy->IsVisible(nullptr));
    m_Doc.Undo(false);
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(0), source);
    EXPECT_TRUE(source->IsVisible(nullptr));
    dlg.reset();
    Detach();
}

TEST_F(DlgTextureMapTest, RemovingAPhotoRenumbersTheOthersAndCancelLeavesTheDocumentAsItWas)
{
    DPolyhedron* source = AddFlatMesh();
    const unsigned char mask = source->GetVisibilityMask();
    const unsigned long undoBefore = m_Doc.m_UndoStack.m_Count;
    auto dlg = Open();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(dlg->AddPhoto(m_Picture));
    GPolyhedron& mesh = *dlg->Copy()->m_Entity;
    ASSERT_EQ(mesh.m_TextureMaps.m_Count, 3u);
    VtnTextureMap* third = mesh.m_TextureMaps.GetAt(2);
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        mesh.m_Triangles.GetAt(i)->m_TextureNumber = static_cast<unsigned char>(i % 3);
    dlg->Copy()->m_Representation = REPR_TEXTURED;
    VtnDialogDriver d(*dlg);
    d.SelectRow(DlgTextureMap::IDC_LIST, 1);
    d.Click(DlgTextureMap::IDC_REMOVE);
    ASSERT_EQ(mesh.m_TextureMaps.m_Count, 2u);
    EXPECT_EQ(mesh.m_TextureMaps.GetAt(1), third);
    EXPECT_EQ(d.RowCount(DlgTextureMap::IDC_LIST), 2);
    EXPECT_EQ(d.CurSel(DlgTextureMap::IDC_LIST), 1);
    EXPECT_EQ(dlg->CurrentPhoto(), third);
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const int expected = i % 3 == 0 ? 0 : (i % 3 == 1 ? 255 : 1);
        ASSERT_EQ(mesh.m_Triangles.GetAt(i)->m_TextureNumber, expected) << i;
    }
    // The last textured photos go: the copy is flat again.
    d.Click(DlgTextureMap::IDC_REMOVE);
    d.Click(DlgTextureMap::IDC_REMOVE);
    EXPECT_EQ(d.RowCount(DlgTextureMap::IDC_LIST), 0);
    EXPECT_EQ(dlg->CurrentPhoto(), nullptr);
    EXPECT_FALSE(d.Enabled(DlgTextureMap::IDC_REMOVE));
    EXPECT_EQ(dlg->Copy()->m_Representation, REPR_FLAT);

    d.Click(IDCANCEL);
    EXPECT_FALSE(dlg->IsWindow());
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(source->GetVisibilityMask(), mask);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore);
    EXPECT_EQ(source->m_Entity->m_TextureMaps.m_Count, 0u);
}

TEST_F(DlgTextureMapTest, BadPicturesAndThe256thPhotoAreRefused)
{
    AddFlatMesh();
    auto dlg = Open();
    const std::string bad = m_Dir + "/bad.jpg";
    std::ofstream(bad) << "not a picture";
    Script().AnswerMessageBox(IDOK, "Failed to load");
    EXPECT_FALSE(dlg->AddPhoto(bad));
    GPolyhedron& mesh = *dlg->Copy()->m_Entity;
    EXPECT_EQ(mesh.m_TextureMaps.m_Count, 0u);
    for (unsigned long i = 0; i < DlgTextureMap::kMaxPhotos; ++i)
        mesh.m_TextureMaps.RecordNewElm_I(new VtnTextureMap());
    Script().AnswerMessageBox(IDOK, "at most 255 photos");
    EXPECT_FALSE(dlg->AddPhoto(m_Picture));
    EXPECT_EQ(mesh.m_TextureMaps.m_Count, DlgTextureMap::kMaxPhotos);
    // Selections that do not fit.
    m_Doc.m_SelPoly.GetAt(0)->m_Entity->SetType(4);
    EXPECT_FALSE(DlgTextureMap::Fits(m_Doc));
}

TEST_F(DlgTextureMapTest, TheCameraPageKeepsTheRotationAcrossConventionsAndCouplesTheCcd)
{
    AddFlatMesh();
    auto dlg = Open();
    ASSERT_TRUE(dlg->AddPhoto(m_Picture));
    VtnTextureMap* photo = dlg->CurrentPhoto();
    DlgTextureByCamDef& page = dlg->CamDefPage();
    VtnDialogDriver(*dlg).SelectTab(DlgTextureMap::IDC_TAB, 1);
    VtnDialogDriver d(page);
    d.Click(DlgTextureByCamDef::IDC_DEGREES);
    d.SetText(DlgTextureByCamDef::IDC_A1, "10");
    d.SetText(DlgTextureByCamDef::IDC_A2, "-20");
    d.SetText(DlgTextureByCamDef::IDC_A3, "35");
    EXPECT_DOUBLE_EQ(photo->m_CamDef.m_Phi, -20.0);
    struct Step {
        int radio;
        int convention, unit;
        const char* firstLabel;
    } steps[] = {{DlgTextureByCamDef::IDC_TERRESTRIAL_POK, 2, 1, "Phi / Z"},
                 {DlgTextureByCamDef::IDC_GRADS, 2, 2, "Phi / Z"},
                 {DlgTextureByCamDef::IDC_AERIAL_POK, 1, 2, "Phi / Y"},
                 {DlgTextureByCamDef::IDC_RADIANS, 1, 0, "Phi / Y"},
                 {DlgTextureByCamDef::IDC_AERIAL_OPK, 0, 0, "Omega / X"}};
    double before[3] = {10, -20, 35};
    int convention = 0, unit = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.radio);
        d.Click(s.radio);
        EXPECT_EQ(page.m_Convention, s.convention);
        EXPECT_EQ(page.m_Unit, s.unit);
        EXPECT_EQ(d.Text(DlgTextureByCamDef::IDC_A1_LABEL), s.firstLabel);
        const double after[3] = {std::stod(d.Text(DlgTextureByCamDef::IDC_A1)),
                                 std::stod(d.Text(DlgTextureByCamDef::IDC_A2)),
                                 std::stod(d.Text(DlgTextureByCamDef::IDC_A3))};
        EXPECT_TRUE(Rotation(convention, unit, before).isApprox(Rotation(s.convention, s.unit, after), 1e-12))
            << after[0] << " " << after[1] << " " << after[2];
        std::copy(after, after + 3, before);
        convention = s.convention, unit = s.unit;
        EXPECT_EQ(photo->m_CamDef.m_Convention, s.convention);
    }
    // The CCD coupling on a photo of 3000 x 2000 pixels.
    photo->m_Texture->m_Width = 3000;
    photo->m_Texture->m_Height = 2000;
    d.SetText(DlgTextureByCamDef::IDC_CCD_X, "36");
    EXPECT_FLOAT_EQ(page.m_PixelSize, 0.012f);
    EXPECT_FLOAT_EQ(page.m_CcdY, 24.0f);
    EXPECT_EQ(d.Text(DlgTextureByCamDef::IDC_CCD_Y), "24");
    EXPECT_FLOAT_EQ(photo->m_CamDef.m_Sensor[1], 24.0f);
    d.SetText(DlgTextureByCamDef::IDC_PIXEL_SIZE, "0.01");
    EXPECT_FLOAT_EQ(page.m_CcdX, 30.0f);
    EXPECT_FLOAT_EQ(page.m_CcdY, 20.0f);
    Script().AnswerMessageBox(IDOK, "Enter a number.");
    d.SetText(DlgTextureByCamDef::IDC_CCD_Y, "wide");
    EXPECT_FLOAT_EQ(page.m_CcdY, 20.0f);
}

TEST_F(DlgTextureMapTest, CameraFilesGoThroughThePageAndAPhotoWithOnePointShowsNoCamera)
{
    AddFlatMesh();
    auto dlg = Open();
    ASSERT_TRUE(dlg->AddPhoto(m_Picture));
    VtnTextureMap* first = dlg->CurrentPhoto();
    SetTruth(first->m_CamDef);
    DlgTextureByCamDef& page = dlg->CamDefPage();
    page.LoadFromPhoto(first);
    VtnDialogDriver(*dlg).SelectTab(DlgTextureMap::IDC_TAB, 1);
    VtnDialogDriver d(page);
    // A complete definition without points: the camera, the photo's frame,
    // four rays to its corners and the photo itself.
    dlg->RedrawCamera();
    EXPECT_EQ(dlg->DisplayGroup()->m_Children.m_Count, 7u);
    DPolyhedron* shown = dlg->Photo3D();
    ASSERT_NE(shown, nullptr);
    // Between the camera and the mesh, facing the camera.
    GPointDouble lo, hi;
    ASSERT_EQ(shown->m_Entity->GetBoundingBox(lo, hi, 1), 0);
    EXPECT_GT(lo.z, 1.0);
    EXPECT_LT(hi.z, 599.0);
    dlg->SetPos(DlgTextureMap::IDC_TRANSPARENCY, 100);
    dlg->OnTransparency();
    EXPECT_EQ(shown->m_Transparency, 155);
    dlg->SetPos(DlgTextureMap::IDC_TRANSPARENCY, 200);
    dlg->OnTransparency();
    EXPECT_FALSE(shown->IsVisible(nullptr));
    dlg->SetPos(DlgTextureMap::IDC_TRANSPARENCY, 25);
    dlg->OnTransparency();
    EXPECT_EQ(shown->m_Transparency, 255);
    EXPECT_TRUE(shown->IsVisible(nullptr));
    const std::string cam = m_Dir + "/camera.cam";
    Script().AnswerFileDialog(IDOK, {cam});
    d.Click(DlgTextureByCamDef::IDC_SAVE);
    ASSERT_TRUE(std::ifstream(cam).good());

    ASSERT_TRUE(dlg->AddPhoto(m_Picture));
    VtnTextureMap* second = dlg->CurrentPhoto();
    ASSERT_NE(second, first);
    Script().AnswerFileDialog(IDOK, {cam});
    d.Click(DlgTextureByCamDef::IDC_LOAD);
    EXPECT_DOUBLE_EQ(second->m_CamDef.m_Origin.x, first->m_CamDef.m_Origin.x);
    EXPECT_NEAR(second->m_CamDef.m_Kappa, first->m_CamDef.m_Kappa, 1e-6);
    EXPECT_FLOAT_EQ(second->m_CamDef.m_Focal, 50.0f);
    EXPECT_EQ(second->m_CamDef.m_Unit, 1);

    // Pixel size 0 with a CCD width: the question, and OK makes the CCD 0 x 0.
    {
        CameraDefFile::Values v;
        CameraDefFile::Read(cam, v);
        v.pixelSize = 0;
        ASSERT_TRUE(CameraDefFile::Write(cam, v));
    }
    Script().AnswerFileDialog(IDOK, {cam});
    Script().AnswerMessageBox(IDOK, "the Pixel size does not correspond");
    d.Click(DlgTextureByCamDef::IDC_LOAD);
    EXPECT_FLOAT_EQ(second->m_CamDef.m_Sensor[0], 0.0f);
    EXPECT_FLOAT_EQ(second->m_CamDef.m_Sensor[1], 0.0f);

    // Exactly one reference point: no camera at all.
    second->m_RefPoints.RecordNewElm_I(new VtnTexRefPoint(VtnString("p"), kX0 + 5, kY0 + 5, 0, 0.5, 0.5));
    SetTruth(second->m_CamDef);
    dlg->RedrawCamera();
    EXPECT_EQ(dlg->DisplayGroup()->m_Children.m_Count, 0u);
}

TEST_F(DlgTextureMapTest, TheImageModeBorrowsTheViewsAndGivesTheirCamerasBack)
{
    DPolyhedron* source = AddFlatMesh();
    Attach(m_Doc);
    Frame();
    double before[16];
    m_View.GetModelViewMatrix(before);
    const GPointDouble target = m_View.m_Target;
    // The view spins: the photo's view stops it, the 3D view's spins on.
    const int animation = PrefGlobal.m_Animation;
    PrefGlobal.m_Animation = 1;
    m_View.m_Navigation.SetSpin(3.0, -2.0);
    auto dlg = Open();
    ASSERT_EQ(dlg->ViewCount(), 1u);
    ASSERT_TRUE(dlg->AddPhoto(m_Picture));
    ASSERT_TRUE(dlg->ImageShown());
    EXPECT_EQ(PrefGlobal.m_Animation, 0);
    m_View.m_Navigation.SetSpin(0.0, 0.0);
    DPolyhedron* plane = dlg->PhotoPlane(0);
    EXPECT_TRUE(plane->IsVisible(&m_View));
    EXPECT_FALSE(dlg->Copy()->IsVisible(&m_View));
    EXPECT_FALSE(m_View.m_RotationEnabled);
    // The photo fills the view: its middle is at the view's middle.
    const GPointDouble middle = WindowOf(kWidth / 2.0, kHeight / 2.0);
    EXPECT_NEAR(middle.x, 200, 2);
    EXPECT_NEAR(middle.y, 200, 2);
    VtnDialogDriver d(*dlg);
    d.Click(DlgTextureMap::IDC_SHOW_IMAGE);
    EXPECT_FALSE(dlg->ImageShown());
    double after[16];
    m_View.GetModelViewMatrix(after);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(m_View.m_Target.x, target.x);
    EXPECT_EQ(PrefGlobal.m_Animation, 1);
    EXPECT_EQ(m_View.m_Navigation.SpinX(), 3.0);
    EXPECT_EQ(m_View.m_Navigation.SpinY(), -2.0);
    PrefGlobal.m_Animation = animation;
    EXPECT_TRUE(dlg->Copy()->IsVisible(&m_View));
    EXPECT_FALSE(plane->IsVisible(&m_View));
    EXPECT_EQ(d.Text(DlgTextureMap::IDC_SHOW_IMAGE), "Show image");

    // The transparency moves by steps of 10 inside 26..199.
    struct Move {
        int pos, applied;
    } moves[] = {{133, 128}, {140, 140}, {195, 195}, {200, 200}, {192, 200}, {25, 25}, {30, 25}, {40, 40}};
    for (const Move& m : moves) {
        dlg->SetPos(DlgTextureMap::IDC_TRANSPARENCY, m.pos);
        dlg->OnTransparency();
        EXPECT_EQ(dlg->AppliedTransparency(), m.applied) << m.pos;
    }
    d.Click(IDCANCEL);
    EXPECT_TRUE(source->IsVisible(&m_View));
    dlg.reset();
    Detach();
}

// Two views drawn off screen: the image mode shows the photo, whole and the
// right way round, in both; leaving it gives each view its own camera and
// its own picture of the scene back.
TEST_F(DlgTextureMapTest, TwoViewsDrawThePhotoInImageModeAndTheirOwnScenesAfter)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    std::unique_ptr<VtnEglContext> context;
    try {
        context = std::make_unique<VtnEglContext>();
    } catch (const VtnGlError& e) {
        GTEST_SKIP() << "no off-screen context: " << e.what();
    }
    context->MakeCurrent();
    // The document's own manager, which gives the photo its display image.
    delete m_Doc.m_TextureMgr;
    m_Doc.m_TextureMgr = VtnNewDocTextureManager();
    AddFlatMesh();
    PictureView top(*context, 400, 400), side(*context, 320, 240);
    PictureView* views[2] = {&top, &side};
    top.Attach(&m_Doc);
    side.Attach(&m_Doc);
    double down[3] = {0.0, 0.0, -1.0}, slant[3] = {1.0, -2.0, -3.0};
    top.SetView(0x1 | 0x4 | 0x20, down);
    side.SetView(0x1 | 0x4 | 0x20, slant);
    double before[2][16];
    VtnGlPicture scene[2];
    for (int k = 0; k < 2; ++k) {
        views[k]->GetModelViewMatrix(before[k]);
        scene[k] = views[k]->Paint();
        ASSERT_FALSE(scene[k].IsEmpty());
        ASSERT_NE(scene[k].Pixel(scene[k].Width() / 2, scene[k].Height() / 2), 0u) << "the mesh is not drawn";
    }

    auto dlg = Open();
    ASSERT_EQ(dlg->ViewCount(), 2u);
    ASSERT_TRUE(dlg->AddPhoto(m_Picture));
    ASSERT_TRUE(dlg->ImageShown());
    // The photo's colours: red 128, green its row, blue its column (mod 256).
    auto photo = [](int column, int row) { return (128u << 16) | (uint32_t(row % 256) << 8) | uint32_t(column % 256); };
    for (int k = 0; k < 2; ++k) {
        const VtnGlPicture& p = views[k]->Paint();
        const int w = p.Width(), h = p.Height();
        EXPECT_TRUE(Near(p.Pixel(w / 2, h / 2), photo(kWidth / 2, kHeight / 2), 10))
            << "view " << k << ": " << std::hex << p.Pixel(w / 2, h / 2);
        // Whole, and the right way round: its first columns on the left.
        EXPECT_EQ(p.Pixel(0, h / 2), 0u) << "view " << k;
        EXPECT_EQ(p.Pixel(w - 1, h / 2), 0u) << "view " << k;
        EXPECT_LT(p.Pixel(w / 2 - 20, h / 2) & 0xFF, p.Pixel(w / 2 + 20, h / 2) & 0xFF) << "view " << k;
    }

    VtnDialogDriver d(*dlg);
    d.Click(DlgTextureMap::IDC_SHOW_IMAGE);
    EXPECT_FALSE(dlg->ImageShown());
    for (int k = 0; k < 2; ++k) {
        double after[16];
        views[k]->GetModelViewMatrix(after);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(after[i], before[k][i]) << "view " << k << ", " << i;
        // The scene where it was: the mesh covers the same pixels (its copy
        // is shaded flat, so the colours may differ).
        const VtnGlPicture& p = views[k]->Paint();
        ASSERT_EQ(p.Width(), scene[k].Width());
        long differ = 0, covered = 0;
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x) {
                covered += scene[k].Pixel(x, y) != 0;
                differ += (p.Pixel(x, y) != 0) != (scene[k].Pixel(x, y) != 0);
            }
        EXPECT_GT(covered, 1000) << "view " << k;
        EXPECT_EQ(differ, 0) << "view " << k;
    }
    d.Click(IDCANCEL);
    dlg.reset();
    top.Detach();
    side.Detach();
    // The display images go while their context is current.
    delete m_Doc.m_TextureMgr;
    m_Doc.m_TextureMgr = new VtnTextureManager;
}

// Keys A and M released in the dialog add and modify reference points,
// unless a row is being renamed or an edit has the focus.
TEST_F(DlgTextureMapTest, KeysAAndMAddAndModifyPointsOutsideEditsAndRenaming)
{
    AddFlatMesh();
    Attach(m_Doc);
    Frame();
    auto dlg = Open();
    ASSERT_TRUE(dlg->AddPhoto(m_Picture));
    VtnTextureMap* photo = dlg->CurrentPhoto();
    Click(kWidth / 2.0, kHeight / 2.0, 0.0);
    Click(kX0 + 50, kY0 + 40, 0.0);
    VtnDialogDriver d(*dlg);
    d.KeyUp('A');
    ASSERT_EQ(photo->m_RefPoints.m_Count, 1u);
    // The new row is being renamed: A goes into its name.
    DlgTextureByRefPt& page = dlg->RefPtPage();
    ASSERT_TRUE(page.IsEditingRow());
    d.KeyUp('A');
    EXPECT_EQ(photo->m_RefPoints.m_Count, 1u);
    page.List().EndEdit(true);
    // Typed into an edit of the page, a key is text.
    VtnDialogDriver p(page);
    p.SetText(DlgTextureByRefPt::IDC_U, "0.5");
    p.KeyUp('A');
    EXPECT_EQ(photo->m_RefPoints.m_Count, 1u);
    // M picks the selected point again (the image shows after the last pick).
    Click(kWidth / 4.0, kHeight / 4.0, 0.0);
    Click(kX0 + 60, kY0 + 30, 0.0);
    d.KeyUp('M');
    EXPECT_NEAR(photo->m_RefPoints.GetAt(0)->x, kX0 + 60, 0.5);
    EXPECT_NEAR(photo->m_RefPoints.GetAt(0)->u, 0.25, 0.01);
    d.Click(IDCANCEL);
    dlg.reset();
    Detach();
}

TEST(DlgTextureByRefPt, NamesLoseControlCharactersAndAreCutAt150Units)
{
    EXPECT_EQ(DlgTextureByRefPt::CleanName("a\tb\r\nc\x01"), "abc");
    EXPECT_EQ(DlgTextureByRefPt::CleanName(std::string(200, 'x')).size(), 150u);
    // A character outside the basic plane counts two units.
    std::string wide;
    for (int i = 0; i < 80; ++i)
        wide += "\xF0\x9F\x98\x80";
    EXPECT_EQ(DlgTextureByRefPt::CleanName(wide).size(), 75u * 4u);
}

