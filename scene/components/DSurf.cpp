#include "scene/components/DSurf.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/Thermometer.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/VtnGlSetDraw.h"
#include "scene/components/VtnPropertyText.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"
#include "scene/document/VtnDCompUi.h"
#include "scene/document/VtnMainApp.h"

namespace {

// The group reader makes the component around a new empty set.
DComp* Make()
{
    return new DSurf(new GSurf());
}

DComp* Wrap(GComp* entity)
{
    GSurf* set = dynamic_cast<GSurf*>(entity);
    return set ? new DSurf(set) : nullptr;
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DSURF, DCompKindInfo{&VtnAsComp<DSurf>, &VtnCompHasEntity<DSurf>, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_SURF, &Make), VtnRegisterEntityWrapper(&Wrap), true);

GPointDouble BoxCentre(const GSurf& set)
{
    GPointDouble a, b;
    if (set.GetBoundingBox(a, b, 1) != 0)
        return GPointDouble(0.0, 0.0, 0.0);
    return GPointDouble((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0);
}

}  // namespace

void DSurf::InitDefaults()
{
    SetColors(PrefGlobal.m_ColorSurf);
    m_LineWidth = static_cast<float>(PrefGlobal.m_RestrictionLineWidth);
    m_Specular = 0.6f;
    m_Shininess = 0.8f;
}

DSurf::DSurf() : DEntityComp<GSurf>(nullptr)
{
    InitDefaults();
}

DSurf::DSurf(GSurf* entity) : DEntityComp<GSurf>(entity)
{
    InitDefaults();
}

DSurf::DSurf(const DSurf& other)
    : DComp(other), DEntityComp<GSurf>(other), m_DisplayTables(other.m_DisplayTables), m_TablesCentre(other.m_TablesCentre)
{
}

DSurf::~DSurf()
{
    DeleteDisplayList();
}

DComp* DSurf::GetCopy() const
{
    return new DSurf(*this);
}

int DSurf::DeleteDisplayList()
{
    const int result = DComp::DeleteDisplayList();
    m_DisplayTables.Delete();
    return result;
}

void DSurf::SetShadingType(RepresentationType mode)
{
    if (m_Representation != mode)
        m_Representation = mode;
}

bool DSurf::WantsWires(int representation, short still)
{
    switch (representation) {
    case REPR_WIRE:
    case REPR_SMOOTH_WIRE:
    case REPR_FLAT_WIRE:
        return true;
    case REPR_SMOOTH_ROTATION_WIRE:
    case REPR_FLAT_ROTATION_WIRE:
        return still == 0;
    default:
        return false;
    }
}

bool DSurf::WantsFaces(int representation, short still)
{
    if (representation == REPR_WIRE)
        return false;
    if (representation == REPR_SMOOTH_ROTATION_WIRE || representation == REPR_FLAT_ROTATION_WIRE)
        return still != 0;
    return true;
}

void DSurf::DrawCurves(short still, OpenGLScene* view)
{
    const bool bad = m_Entity->m_Integrity != 0;
    const uint32_t colours[4] = {PrefGlobal.m_ColorSurfFree, PrefGlobal.m_ColorSurfUnFree, PrefGlobal.m_ColorSurfUIso,
                                 PrefGlobal.m_ColorSurfVIso};
    for (int g = 0; g < 4; ++g) {
        const GGroup& group = m_Entity->Group(GSurf::FreeEdges + g);
        for (unsigned long i = 0; i < group.m_Children.m_Count; ++i) {
            GMultiLine* line = dynamic_cast<GMultiLine*>(group.m_Children.GetAt(i));
            if (!line)
                continue;
            DMultiLine temporary;
            static_cast<DComp&>(temporary) = *this;
            temporary.SetColors(colours[g]);
            temporary.m_LineWidth = g < 2 ? m_LineWidth : 1.0f;
            temporary.m_ArrowCount = 0;
            // A set of bad integrity shows its curves dashed.
            temporary.m_StippleFactor = bad ? 1 : 0;
            temporary.m_StipplePattern = bad ? 0xF0F0 : m_StipplePattern;
            temporary.m_Entity = line;
            try {
                temporary.Display(still, view);
            } catch (...) {
                temporary.Release();
                temporary.m_Document = nullptr;
                throw;
            }
            temporary.Release();
            temporary.m_Document = nullptr;
            temporary.m_Parent = nullptr;
        }
    }
    glDisable(GL_LINE_STIPPLE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
}

int DSurf::DrawFaces(OpenGLScene* view)
{
    if (m_DisplayTables.m_Count == 0) {
        // The tables are built around the set's box centre, handed to the
        // drawing below; the face meshes themselves stay as they are.
        m_TablesCentre = BoxCentre(*m_Entity);
        VtnMainApp* app = CVtnDCompApp::Get().m_MainApp;
        Thermometer progress(100, VtnString(), app, app ? app->m_ProgressCallback : nullptr, false);
        char error[256] = {0};
        m_Entity->Tipsify(m_DisplayTables, 0.0f, 0, nullptr, &progress, error, &m_TablesCentre);
        if (error[0]) {
            CVtnDCompApp::MessageBox(VtnString(error), VTN_MB_ICONERROR);
            m_DisplayTables.Delete();
            return 1;
        }
    }
    VtnDrawGlSet(m_DisplayTables, m_TablesCentre, *this, view);
    return 0;
}

int DSurf::Display(short still, OpenGLScene* view)
{
    const bool shown = IsVisible(view);
    if ((!shown && m_SelectionState <= 2) || !m_Entity)
        return 0;
    if (!shown)
        still = 0;
    const bool hasFaces = m_Entity->Group(GSurf::Faces).m_Children.m_Count > 0;
    if (WantsWires(m_Representation, still) || !hasFaces)
        DrawCurves(still, view);
    int result = 0;
    if (hasFaces && WantsFaces(m_Representation, still)) {
        result = DrawFaces(view);
        if (result != 0 && m_DisplayTables.m_Count != 0)
            SetInvisible(false, nullptr);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    return result;
}

int DSurf::GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view)
{
    if (!m_Entity || (mode == 0 && !IsInvisible(view)) || (mode == 1 && !IsVisible(view)))
        return 1;
    long kind = 1;
    if (m_Representation == REPR_WIRE)
        kind = 2;
    else if (m_Representation >= REPR_SMOOTH_WIRE && m_Representation <= REPR_FLAT_ROTATION_WIRE)
        kind = 3;
    return static_cast<int>(m_Entity->GetBoundingBox(min, max, kind));
}

void DSurf::Invert()
{
    if (!IsVisible(nullptr) || !m_Entity)
        return;
    TableSimpleOf<GPolyhedron> faces = m_Entity->GetPolyTable(0);
    for (unsigned long i = 0; i < faces.m_Count; ++i)
        faces.GetAt(i)->Invert(3);
    m_DisplayTables.Invert();
}

void DSurf::operator+=(const GVector3& translation)
{
    if (m_Entity)
        *m_Entity += translation;
    // The tables are relative to the centre, which moves with the set.
    m_TablesCentre += translation;
}

void DSurf::operator*=(const Matrix3x4& transform)
{
    if (!m_Entity)
        return;
    const GPointDouble before = m_TablesCentre;
    *m_Entity *= transform;
    const GPointDouble after = BoxCentre(*m_Entity);
    if (m_DisplayTables.m_Count != 0) {
        const GPointDouble moved = transform * before;
        m_DisplayTables *= Matrix3x4(transform.R, moved - after);
    }
    m_TablesCentre = after;
}

GGroup* DSurf::GetGComp(int visKind, int selKind, int)
{
    if (!GetCrit(visKind, selKind, 0) || !m_Entity)
        return nullptr;
    GGroup* group = new GGroup(0);
    group->m_Children.RecordNewElm_I(m_Entity);
    return group;
}

int DSurf::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (!GetCrit(visKind, selKind, includeTemp) || !(pick.m_KindMask & KIND_SURF) || !m_Entity)
        return 0;
    pick.m_Mode = m_Representation == REPR_WIRE ? 1 : 0;
    return static_cast<int>(m_Entity->IsSelected(pick));
}

int DSurf::IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask)
{
    if (!GetCrit(visKind, selKind, 0) || !(kindMask & KIND_SURF) || !m_Entity)
        return 0;
    return static_cast<int>(m_Entity->IsSelected(polygon, mode, kindMask));
}

VtnString DSurf::GetProperty(int)
{
    if (!m_Entity)
        return CVtnDCompApp::LoadString(240);
    VtnString closed;
    if (m_Entity->m_Closed == 3 || m_Entity->m_Closed == 4)
        closed = CVtnDCompApp::LoadString(242);
    else if (m_Entity->m_Closed == 1 || m_Entity->m_Closed == 2)
        closed = CVtnDCompApp::LoadString(243);
    const long faces = static_cast<long>(m_Entity->GetPolyTable(0).m_Count);
    VtnString text = VtnFormatProperty(CVtnDCompApp::LoadString(239), {faces, closed});
    const float deviation = m_Entity->m_Deviation;
    if (deviation == 0.0f) {
        text += CVtnDCompApp::LoadString(370);
    } else {
        const double shown = deviation < 0.0f ? -deviation * m_Entity->GetMaxDimension() : deviation;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.2g", shown);
        text += buffer;
    }
    if (m_Entity->m_Integrity != 0) {
        text += u"\r\n\t";
        text += CVtnDCompApp::LoadString(233);
    }
    return text;
}

int DSurf::SaveBin(FILE* file, int, Thermometer* progress)
{
    if (!m_Entity)
        return 1;
    FileBlocWrite block(file, FB_SURF);
    const uint8_t version = 1;
    if (std::fwrite(&version, 1, 1, file) != 1)
        return 1;
    const int common = SaveBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    ReadWrite stream = ReadWrite::OnFile(file);
    char error[256] = {0};
    const long result = m_Entity->SaveInExternalFile(stream, progress, error);
    if (result != 0)
        return static_cast<int>(result);
    return block.Close() == 0 ? 0 : 1;
}

int DSurf::ReadBin(FILE* file, int, Thermometer* progress)
{
    uint8_t version = 0;
    if (!FileBlocRead::ReadValue(file, version))
        return 2;
    if (version != 1)
        return 3;
    const int common = ReadBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    if (!m_Entity)
        m_Entity = new GSurf();
    DeleteDisplayList();
    ReadWrite stream = ReadWrite::OnFile(file);
    char error[256] = {0};
    return static_cast<int>(m_Entity->LoadFromExternalFile(stream, progress, error));
}
