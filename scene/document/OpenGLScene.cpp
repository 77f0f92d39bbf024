/*
 * Sets a scene's starting state, with no tree attached, looking along Z with Y up, and supplies
 * plain default behaviour for text and window size.
 */
#include "scene/document/OpenGLScene.h"

#include "scene/document/DAspect.h"

OpenGLScene::OpenGLScene()
    : m_Tree(nullptr),
      m_ChildFrame(nullptr),
      m_SceneIndex(0),
      m_Center(0.0, 0.0, 0.0),
      m_Radius(1000.0),
      m_Target(0.0, 0.0, 0.0),
      m_Zoom(1.0),
      m_PixelsPerUnit(1.0),
      m_ViewDir(0.0, 0.0, 1.0),
      m_Up(0.0, 1.0, 0.0),
      m_DpiScale(1.0f),
      m_RotationEnabled(true),
      m_Still(1),
      m_LastX(0),
      m_LastY(0),
      m_DeltaX(0.0f),
      m_DeltaY(0.0f),
      m_PivotOffset(0.0, 0.0, 0.0),
      m_LabelState{0, 0},
      m_CharWidth(8.0f),
      m_AxisSymbolSize(60)
{
}

OpenGLScene::~OpenGLScene() = default;

void OpenGLScene::RebuildTextFont(int) {}

void OpenGLScene::DrawTexts3D(const std::vector<VtnText3D>& texts)
{
    for (const VtnText3D& t : texts) {
        // DrawText3D is not given the colour, so it has to be set before each text.
        DAspect::SetColorsGl(t.colour);
        DrawText3D(t.position, t.text, t.align, 0);
    }
}

bool OpenGLScene::GetWindowSize(int&, int&)
{
    // Both arguments stay untouched, so callers must test the result before using them.
    return false;
}
