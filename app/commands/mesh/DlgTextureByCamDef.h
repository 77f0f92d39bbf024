#pragma once
// DlgTextureByCamDef: the "Camera definition" page of the texture mapping
// dialog. It shows and edits the camera of the current photo: origin, three
// photogrammetric angles in one of three conventions and units, focal
// length, pixel size, CCD size, principal point and the radial distortion
// rows; it saves and loads camera definition files. While the photo has
// reference points the page shows the camera computed from them and is
// read-only, until "Make parameters editable" drops the points.
#include <string>

#include "app/commands/mesh/CameraDefFile.h"
#include "platform/ui/VtnDialog.h"

class DlgTextureMap;
class VtnTextureMap;

class DlgTextureByCamDef : public VtnDialog {
public:
    enum : int {
        IDD = 806,
        IDC_LOAD = 1920,
        IDC_SAVE = 1921,
        IDC_X = 1776, IDC_Y = 1777, IDC_Z = 1778,
        IDC_AERIAL_OPK = 1922, IDC_AERIAL_POK = 1930, IDC_TERRESTRIAL_POK = 1931,
        IDC_RADIANS = 1925, IDC_DEGREES = 1924, IDC_GRADS = 1926,
        IDC_A1 = 1915, IDC_A2 = 1916, IDC_A3 = 1917,
        IDC_A1_LABEL = 1927, IDC_A2_LABEL = 1928, IDC_A3_LABEL = 1929,
        IDC_FOCAL = 1851,
        IDC_PIXEL_SIZE = 1779,
        IDC_CCD_X = 1852, IDC_CCD_Y = 1781,
        IDC_XPPA = 1918, IDC_YPPA = 1919,
        IDC_DISTORTION = 1028,
        IDC_ROW_ADD = 1923, IDC_ROW_EDIT = 1932, IDC_ROW_DEL = 1934,
        IDC_UNLOCK = 1933,
        IDC_UNIT_NOTE = 3010,
        IDC_GROUP_ORIGIN = 3011, IDC_GROUP_CONVENTION = 3012, IDC_GROUP_UNIT = 3013, IDC_GROUP_ANGLES = 3014,
        IDC_GROUP_GEOMETRY = 3015, IDC_GROUP_CCD = 3016, IDC_GROUP_DISTORTION = 3017
    };

    explicit DlgTextureByCamDef(DlgTextureMap* owner);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;

    // The current photo's camera into the page (none: the page as it is).
    void LoadFromPhoto(VtnTextureMap* photo);
    // The page's edits into the current photo's camera; false when a field
    // was not a number ("Enter a number." shown, that field kept).
    bool StoreToPhoto();
    void SetEditable(bool editable);
    // Shows the unlock button and locks the page while the photo has
    // reference points.
    void ShowAndLock();

    void OnConventionOrUnit();
    void OnEdit(int id);
    void OnCcdEdit(int id);
    void OnUnlock();
    void OnRowAdd();
    void OnRowEdit();
    void OnRowDel();
    void OnSortColumn(int column);
    void OnSaveFile();
    void OnLoadFile();

    // The values as the page holds them, in the file's terms.
    CameraDefFile::Values Values() const;
    // The angles about X, Y and Z from the three fields in a convention,
    // and back.
    static void FieldsToAxes(int convention, const double fields[3], double axes[3]);
    static void AxesToFields(int convention, const double axes[3], double fields[3]);

    double m_Origin[3] = {0.0, 0.0, 0.0};
    double m_A[3] = {0.0, 0.0, 0.0};
    float m_Focal = 0.0f;
    float m_PixelSize = 0.0f;
    float m_CcdX = 0.0f;
    float m_CcdY = 0.0f;
    float m_Xppa = 0.0f;
    float m_Yppa = 0.0f;
    int m_Convention = 0;
    int m_Unit = 2;
    bool m_Editable = true;

private:
    void DeclareControls();
    void SetAngleLabels();
    void WriteField(int id, double value, const char* pattern);
    bool ReadField(int id, double& value) const;
    // The photo's image size, false without a current photo.
    bool PhotoSize(int& width, int& height) const;
    void InsertRow(int row, const std::string& distance, const std::string& distortion);

    DlgTextureMap* m_Owner;
    std::string m_AngleNames[3] = {"Omega", "Phi", "Kappa"};
    int m_SortColumn = -1;
    bool m_SortAscending = false;
    bool m_Writing = false;
};
