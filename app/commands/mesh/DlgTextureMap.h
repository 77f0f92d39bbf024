#pragma once
// DlgTextureMap: the texture mapping command (modeless). Photographs are
// draped over a copy of the one selected mesh: the user loads photos, ties
// each to the mesh by reference points or a camera definition (the two
// pages), chooses which triangles a photo may texture, previews and
// confirms; OK puts the textured copy in place of the mesh, one undo step.
// While it runs the dialog borrows the views: in image mode each view shows
// only the current photo, seen from the front; in 3D mode the scene with the
// camera computed for the photo. Each view keeps its own camera for each mode.
#include <map>
#include <memory>
#include <vector>

#include "app/commands/mesh/DlgTextureByCamDef.h"
#include "app/commands/mesh/DlgTextureByRefPt.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DGroup;
class DPoint;
class DPolyhedron;
class Matrix3x4;
class OpenGLScene;
class VtnTexRefPoint;
class VtnTextureMap;

class DlgTextureMap : public CmdModelessDialog {
public:
    enum : int {
        IDD = 448,
        IDC_LIST = 1746,
        IDC_LOAD = 1747,
        IDC_REMOVE = 1748,
        IDC_RELOAD = 1750,
        IDC_SAVE = 1889,
        IDC_SHOW_IMAGE = 1740,
        IDC_TRANSPARENCY = 1935,
        IDC_TRANSPARENCY_LABEL = 1936,
        IDC_SWAP = 2068,
        IDC_ZONE_ALL = 1898,
        IDC_ZONE_VERTICES = 1900,
        IDC_ZONE_TRIANGLES = 1899,
        IDC_TAB = 1913,
        IDC_PREVIEW = 1066,
        IDC_GROUP_IMAGES = 3040,
        IDC_GROUP_ZONES = 3041,
        IDC_GROUP_PAGES = 3042
    };
    // A triangle's texture number is a byte, 255 meaning none.
    static constexpr unsigned long kMaxPhotos = 255;

    // The camera state of one view, saved and restored exactly.
    struct SavedView {
        bool valid = false;
        GPointDouble center, target;
        double radius = 0.0, zoom = 1.0, pixelsPerUnit = 0.0;
        GVector3 viewDir, up;
        double modelView[16] = {};
        bool rotationEnabled = true;
        // The automatic rotation: the preference and the view's spin.
        int animation = 0;
        bool hasSpin = false;
        double spinX = 0.0, spinY = 0.0;
        void Save(OpenGLScene& view);
        void Restore(OpenGLScene& view) const;
    };

    static bool Fits(const DCompTree& doc);
    // The command: null when the selection does not fit; otherwise the
    // dialog, shown, deleting itself when its window goes.
    static DlgTextureMap* Start(DCompTree& doc);

    explicit DlgTextureMap(DCompTree& doc);
    ~DlgTextureMap() override;

    // Takes the selected mesh, makes its copy, the window and the display.
    bool Open();

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    // A photo from an image file, as "Load..." makes it; false when refused
    // (the message shown).
    bool AddPhoto(const std::string& path);
    void OnLoad();
    // The photo of the selected row becomes current (none: no photo).
    void OnPhotoSelected() { SelectRow(true); }
    void OnRemove();
    void OnReload();
    void OnSave();
    void OnZone();
    void OnPreview();
    void OnSwap();
    void OnTransparency();
    void ToggleImage();
    // A key released while the dialog has the focus: A adds a reference
    // point, M modifies the selected one, unless a row is being renamed.
    void OnKeyReleased(int code);

    // For the pages.
    VtnTextureMap* CurrentPhoto() const { return m_Current; }
    void SetModified() { m_Modified = true; }
    bool Modified() const { return m_Modified; }
    bool ImageShown() const { return m_ImageShown; }
    DCompTree& Doc() { return m_Doc; }
    DPolyhedron* Source() const { return m_Source; }
    DPolyhedron* Copy() const { return m_Copy; }
    DlgTextureByRefPt& RefPtPage() { return m_RefPt; }
    DlgTextureByCamDef& CamDefPage() { return m_CamDef; }
    // The markers at the point (none: hidden).
    void ShowMarkers(const VtnTexRefPoint* point);
    void RedrawCamera();
    // The alpha the photo in 3D has (255 opaque, 0 when hidden).
    int AppliedTransparency() const { return m_AppliedTransparency; }
    DGroup* DisplayGroup() const { return m_DisplayGroup; }
    size_t ViewCount() const { return m_Views.size(); }
    DPolyhedron* PhotoPlane(size_t view) const { return m_Views[view].plane; }
    // The photo shown in 3D in front of its camera, or null.
    DPolyhedron* Photo3D() const;
    const SavedView& Saved3DView(size_t view) const { return m_Views[view].saved3D; }

    int m_ZoneMode = 1;
    int m_Transparency = 128;

private:
    struct View {
        OpenGLScene* scene = nullptr;
        DPolyhedron* plane = nullptr;
        std::vector<DComp*> hidden;
        SavedView saved3D;
    };

    void DeclareControls();
    // saveViews: the views' cameras are saved first.
    void SelectRow(bool saveViews);
    void AddRow(VtnTextureMap* photo);
    void SaveViews();
    void PreparePhotoViews(VtnTextureMap* photo);
    void UpdateDisplay();
    void ApplyImageMode(size_t i, bool image);
    void SizePlanes();
    void EmptyDisplayGroup();
    void LeaveImageMode();
    void Close();
    void OnStop() override { Close(); }
    // The map from image positions (fractions of the photo) to the plane
    // where the photo floats in front of its camera; false when it has none.
    bool ImagePlane(const VtnTextureMap& photo, const GPointDouble& c, const GVector3& d, Matrix3x4& t) const;
    // The photo's frame, the rays and the photo itself.
    void DrawPhotoFrame(const VtnTextureMap& photo, const GPointDouble& c, const GVector3& d);
    void ApplyTransparency(int value);

    DCompTree& m_Doc;
    DPolyhedron* m_Source = nullptr;
    unsigned char m_SourceMask = 0;
    DPolyhedron* m_Copy = nullptr;
    bool m_CopyOwned = true;
    VtnTextureMap* m_Current = nullptr;
    bool m_Modified = false;
    bool m_ImageShown = false;
    int m_AppliedTransparency = 128;
    DlgTextureByRefPt m_RefPt;
    DlgTextureByCamDef m_CamDef;
    std::vector<View> m_Views;
    std::map<VtnTextureMap*, std::vector<SavedView>> m_PhotoViews;
    DGroup* m_DisplayGroup = nullptr;
    DPoint* m_Marker3D = nullptr;
    DPoint* m_ImageMarker = nullptr;
    bool m_Closed = false;
};
