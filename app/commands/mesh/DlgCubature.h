#pragma once
// DlgCubature: the volume and cubature command. Closed meshes get their
// volumes listed at once; two open surfaces on one contour, or one mesh
// against a horizontal plane at a chosen height, open this modeless dialog,
// which measures the volumes on either side and leaves markers labelled
// with them in the document in one undo step. Apply is the computation of
// OK, run by the dialog and by the tests.
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DMultiLine;
class DPolyhedron;
class GPolyhedron;
class Thermometer;

class DlgCubature : public CmdModelessDialog {
public:
    enum : int {
        IDD = 843,
        IDC_WHAT_GROUP = 1947,
        IDC_CUBATURE = 1946,
        IDC_VOLUME = 1948,
        IDC_DIR_GROUP = 3000,
        IDC_DIR_X = 225,
        IDC_DIR_Y = 226,
        IDC_DIR_Z = 227,
        IDC_DIR_SCREEN = 228,
        IDC_DIR_POINTS = 248,
        IDC_DIR_AUTO = 1943,
        IDC_CLICK_DIRECTION = 1944,
        IDC_HEIGHT_LABEL = 1954,
        IDC_HEIGHT = 1851,
        IDC_SLIDER = 1955
    };
    // Modes: two open surfaces; one mesh and "Cubature"; one mesh and
    // "Volume"; one mesh with one free border.
    enum : int { ModeSurfaces = 0, ModeCubature = 1, ModeVolume = 2, ModeOneBorder = 3 };
    enum : int { DirPoints = 4, DirAuto = 5 };

    // What OK computes with.
    struct Values {
        int m_WhatToDo = 0;     // 0 cubature, 1 volume
        int m_Direction = DirAuto;
        double m_Z = 0.0;
    };

    // The command on the selected meshes: the volume list (closed meshes),
    // or the dialog (returned; null when none opened). An unsuitable
    // selection gets message 329.
    static std::unique_ptr<DlgCubature> Command(DCompTree& doc);
    // The lines of the volume list: one per mesh, a total for several.
    static std::string VolumeList(const std::vector<GPolyhedron*>& meshes);

    DlgCubature(DCompTree& doc, GPolyhedron* first, GPolyhedron* second, int mode);
    ~DlgCubature() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    int Mode() const { return m_Mode; }
    Values& GetValues() { return m_Values; }
    DPolyhedron* Plane() const { return m_Plane; }
    // Hands the height plane over (the dialog forgets it).
    DPolyhedron* ReleasePlane()
    {
        DPolyhedron* p = m_Plane;
        m_Plane = nullptr;
        return p;
    }
    const GVector3* Clicked() const { return m_Clicked.get(); }
    // Rebuilds the height plane at m_Z; false when it could not be made.
    bool BuildPlane();
    // Asks for two points in the views; the direction from the first to
    // the second (global coordinates) and its line.
    void ClickDirection();

    // The computation of OK. plane (the dialog's, may be null) goes into
    // the document, named with the volume below its height, when that
    // volume is not 0; planeTaken tells. False when the clicked direction
    // is missing (message 880 shown, nothing done).
    static bool Apply(DCompTree& doc, GPolyhedron* first, GPolyhedron* second, DPolyhedron* plane,
                      const Values& values, const GVector3* clicked, Thermometer* progress, std::string& text,
                      bool& planeTaken);

private:
    void ShowForMode();
    void OnDirectionRadio();
    void OnWhatToDo();
    void OnHeightEdited();
    void OnSlider();
    void DeletePlane();
    void DeleteLine();
    void OnStop() override;

    GPolyhedron* m_First;
    GPolyhedron* m_Second;
    std::unique_ptr<GVector3> m_Clicked;
    DPolyhedron* m_Plane = nullptr;
    DMultiLine* m_Line = nullptr;
    GPointDouble m_BoxMin, m_BoxMax;
    int m_Mode;
    int m_SliderPos = 500;
    Values m_Values;
};
