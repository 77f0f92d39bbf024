#pragma once
// VtnTextureMap: a photo projection. It ties one photograph (a counted
// texture) to the object it shows through a camera that maps a world point P
// to the camera frame as m_CameraMatrix (P + m_Shift); image positions are
// normalised, u and v running from 0 to 1 across the photograph's width and
// height. The camera comes either from the camera definition a
// photogrammetrist types in, or from a calibration on the reference points
// (VtnTextureMapCalibration.cpp).
#include <cstdint>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnString.h"
#include "core/texture/VtnTexRefPoint.h"

class LensDistortion;
class Thermometer;
class VtnTexture;
class VtnTextureManager;
struct ReadWrite;

enum ProjectionType : int32_t {
    ProjectionPerspective = 0,  // pinhole camera, optionally with lens distortion
    ProjectionSpherical = 1,    // panoramic camera addressed by azimuth and elevation
};

class VTNCORE_API VtnTextureMap {
    VTN_BLOCKPOOL_CLASS(VtnTextureMap)
public:
    // The camera in a photogrammetrist's terms. Sizes are in sensor units;
    // the principal point offset is measured from the sensor centre.
    struct VTNCORE_API CamDef {
        // Everything 0 except the unit, grads.
        CamDef();
        CamDef(const CamDef& other);
        CamDef& operator=(const CamDef& other);
        ~CamDef();
        // Everything 0 (radians) and an empty distortion table.
        void Reset();

        // Sets the camera of the projection from this definition (sizes
        // completed here): 0 done; 1 focal length or sizes missing; 2 sizes
        // inconsistent with the photograph; 3 bad convention or angles.
        // origin and direction receive the camera centre and unit viewing
        // direction on success.
        long ComputeCamera(VtnTextureMap& map, GPointDouble& origin, GVector3& direction);

        GPointDouble m_Origin;
        int16_t m_Convention;  // order code of Matrix3x3::InitRot: 0, 1 or 2
        int16_t m_Unit;        // 0 radians, 1 degrees, 2 grads
        double m_Omega, m_Phi, m_Kappa;
        float m_Focal;
        float m_PixelSize;
        float m_Sensor[3];     // width, height, 0
        float m_Ppa[3];        // Xppa, Yppa, 0
        // One vertex per sample: x radial distance, y radial distortion.
        GMultiLine m_Distortion;
    };

    // Without a photograph, type 0 (the stream reader's form).
    VtnTextureMap();
    // The photograph of the file: with a manager a registered texture of the
    // same content and path is shared, else a new one is loaded and
    // registered; without a manager a new texture is made, not loaded. The
    // photograph is null when the file cannot be read for its signature.
    VtnTextureMap(const VtnString& imagePath, VtnTextureManager* manager, ProjectionType type);
    VtnTextureMap(const VtnTextureMap& other);
    VtnTextureMap& operator=(const VtnTextureMap& other);
    ~VtnTextureMap();

    // Reference-point files: UTF-16LE text without byte-order mark, one point
    // a line: x, y, z, u, v and optionally the direction, tab separated, then
    // the name after the last tab. Reading appends; a file that cannot be
    // opened changes nothing, and one that cannot be created is not written.
    void ReadRefPoints(const VtnString& path);
    void SaveRefPoints(const VtnString& path);

    // Recomputes the camera: from the reference points when there are any,
    // else from the camera definition (its status; on failure the outputs
    // are 0 and the camera the identity). position and direction receive the
    // camera centre and unit viewing direction.
    long ComputeTransformation(GPointDouble& position, GVector3& direction);

    // The photograph position of a world point: true when it lies in the
    // photograph. azimuthMode picks the range of a spherical azimuth (0,
    // 1 or -1). out (may be null) receives (u, v) unless the lens model
    // could have folded a point from far outside into the picture.
    bool ProjectPtToImage(const GPointDouble& p, double* out, signed char azimuthMode) const;
    // True when the three corners of a triangle project into the photograph.
    bool ProjectTriToImage(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c) const;
    // The camera-frame position of a world point.
    GPointDouble ToFrame(const GPointDouble& p) const;

    // The projection record of a mesh stream: 0, or the failure code with
    // the text in error.
    long SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error, short embed);
    // A new projection, owned by the caller; null on failure with the text
    // in error.
    static VtnTextureMap* LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error);

    // Move the projection with its object: reference points and camera.
    void operator+=(const GVector3& t);
    void operator*=(const Matrix3x4& transform);

    // The camera definition that the camera stands for.
    void CamDefFromCamera();

    // Calibration steps. A frame F maps normalised image coordinates into
    // the scene; C is the camera centre.
    float CalibratePerspective(GPointDouble& centre, GVector3& direction);
    float CalibrateSpherical(const double* rows, int rowCount, GPointDouble& centre);
    float EstimateCentre(const Matrix3x4& frame, GPointDouble& centre);
    float SearchDepth(GPointDouble& centre, Matrix3x4& frame);
    float RefineImagePlane(const GPointDouble* scene, GPointDouble& centre, long a, long b, Matrix3x4& frame);
    float CorrectRefPoints(TableSimpleOf<VtnTexRefPoint>& corrected, const Matrix3x4& frame,
                           const GPointDouble& centre);
    void FitLensDistortion();
    void FinishCamera(const Matrix3x4& frame, const GPointDouble& centre);

    // Root mean square distance in pixels between where the perspective
    // camera puts the reference points and where the photograph shows them.
    double PixelError() const;

    ProjectionType m_ProjectionType;
    VtnTexture* m_Texture;  // the photograph, counted; may be null
    TableSimpleOf<VtnTexRefPoint> m_RefPoints;  // owned
    CamDef m_CamDef;
    Matrix3x4 m_CameraMatrix;
    GVector3 m_Shift;
    LensDistortion* m_Lens;  // owned; null without distortion
    double m_Cx, m_Cy;       // principal point, normalised
    int16_t m_OcclusionMode; // 0 no hidden-part test; 1, 2 hidden parts removed

private:
    // The photograph's size in pixels, 1 x 1 without one.
    void PhotoSize(double& width, double& height) const;
    // The perspective position (u, v) of a camera-frame point, with the
    // lens model; false when the lens could have folded it into the picture.
    bool PerspectiveImage(const GPointDouble& frame, double& u, double& v) const;
    void DeleteRefPoints();
    // Camera origin and angles of the definition from the camera frame, in
    // the definition's convention and unit; scales receives the lengths of
    // the frame's three axes.
    void AnglesFromCamera(double scales[3]);
    // The reference points sorted by radius from the image centre for the
    // lens fits, with the coefficient count and whether a centre is fitted.
    struct LensSamples;
    bool SortForLens(LensSamples& samples) const;
};
