#include "scene/components/DSetMultiLine.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/ReadWrite.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/VtnPropertyText.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/DGroup.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

namespace {

void* As(DComp* comp)
{
    return dynamic_cast<DSetMultiLine*>(comp);
}

bool HasContent(const DComp* comp)
{
    const DSetMultiLine* c = dynamic_cast<const DSetMultiLine*>(comp);
    return c && c->m_Lines;
}

DComp* Make()
{
    return new DSetMultiLine();
}

const bool g_Registered = (VtnRegisterDCompKind(KIND_DSETMULTILINE, DCompKindInfo{&As, &HasContent, nullptr, nullptr}),
                           VtnRegisterDCompCreator(FB_SET_MULTILINE, &Make), true);

void Vertex(const GVertex& v, const GPointDouble& offset)
{
    glVertex3f(static_cast<float>(v.x + offset.x), static_cast<float>(v.y + offset.y),
               static_cast<float>(v.z + offset.z));
}

}  // namespace

DSetMultiLine::DSetMultiLine() : m_BoxMin(0, 0, 0), m_BoxMax(0, 0, 0), m_Lines(nullptr)
{
    SetColors(PrefGlobal.m_ColorSections);
    m_PointSize = static_cast<float>(PrefGlobal.m_SizePPoint);
}

DSetMultiLine::DSetMultiLine(TableSimpleOf<GMultiLine>* lines) : DSetMultiLine()
{
    m_Lines = lines;
}

DSetMultiLine::DSetMultiLine(const DSetMultiLine& other)
    : DComp(other), m_BoxMin(other.m_BoxMin), m_BoxMax(other.m_BoxMax), m_Lines(nullptr)
{
    if (!other.m_Lines)
        return;
    m_Lines = new TableSimpleOf<GMultiLine>();
    try {
        for (unsigned long i = 0; i < other.m_Lines->m_Count; ++i) {
            const GMultiLine* line = other.m_Lines->GetAt(i);
            m_Lines->RecordNewElm_I(line ? new GMultiLine(*line) : nullptr);
        }
    } catch (...) {
        DeleteLines();
        throw;
    }
}

DSetMultiLine::~DSetMultiLine()
{
    DeleteLines();
}

void DSetMultiLine::DeleteLines()
{
    if (!m_Lines)
        return;
    while (m_Lines->m_Count > 0) {
        GMultiLine* line = m_Lines->GetAt(m_Lines->m_Count - 1);
        m_Lines->RemoveElm(m_Lines->m_Count - 1, 1);
        try {
            delete line;
        } catch (...) {
        }
    }
    delete m_Lines;
    m_Lines = nullptr;
}

DComp* DSetMultiLine::GetCopy() const
{
    return new DSetMultiLine(*this);
}

unsigned long DSetMultiLine::MovingStep(unsigned long totalVertices, unsigned long polylineCount)
{
    unsigned long step = totalVertices / 100000;
    if (polylineCount > 0)
        step = std::min(step, static_cast<unsigned long>(static_cast<double>(totalVertices / polylineCount) * 0.5));
    return std::max(step, 1ul);
}

void DSetMultiLine::UpdateBoundingBox()
{
    GPointDouble::BoundingBox_Init(m_BoxMin, m_BoxMax);
    if (!m_Lines)
        return;
    for (unsigned long i = 0; i < m_Lines->m_Count; ++i) {
        const GMultiLine* line = m_Lines->GetAt(i);
        GPointDouble a, b;
        if (!line || line->GetBoundingBox(a, b) != 0)
            continue;
        m_BoxMin = GPointDouble(std::min(m_BoxMin.x, a.x), std::min(m_BoxMin.y, a.y), std::min(m_BoxMin.z, a.z));
        m_BoxMax = GPointDouble(std::max(m_BoxMax.x, b.x), std::max(m_BoxMax.y, b.y), std::max(m_BoxMax.z, b.z));
    }
}

int DSetMultiLine::Display(short still, OpenGLScene* view)
{
    const bool shown = IsVisible(view);
    if ((!shown && m_SelectionState <= 2) || !m_Lines)
        return 0;
    if (!shown)
        still = 0;
    if (m_SelectionState < 2)
        glColor3f(m_Red, m_Green, m_Blue);
    else
        SetColorsGl(PrefGlobal.m_ColorSelectedEntity);
    const float dpi = view ? view->m_DpiScale : 1.0f;
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glPointSize(m_PointSize * dpi);
    glLineWidth(m_LineWidth * dpi);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    GPointDouble offset(0.0, 0.0, 0.0);
    if (view)
        offset = GPointDouble(-view->m_Target.x, -view->m_Target.y, -view->m_Target.z);
    const bool stipple = m_StippleFactor != 0;
    if (stipple) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(m_StippleFactor, m_StipplePattern);
    } else {
        glDisable(GL_LINE_STIPPLE);
    }
    unsigned long step = 1;
    if (still) {
        GPointDouble::BoundingBox_Init(m_BoxMin, m_BoxMax);
    } else {
        unsigned long total = 0;
        for (unsigned long i = 0; i < m_Lines->m_Count; ++i)
            if (const GMultiLine* line = m_Lines->GetAt(i))
                total += line->GetNumber();
        step = MovingStep(total, m_Lines->m_Count);
    }
    for (unsigned long k = m_Lines->m_Count; k-- > 0;) {
        const GMultiLine* line = m_Lines->GetAt(k);
        if (!line) {
            m_Lines->RemoveElm(k, 1);
            continue;
        }
        const unsigned long n = line->GetNumber();
        glBegin(n == 1 ? GL_POINTS : GL_LINE_STRIP);
        for (unsigned long i = 0; i < n; i += step) {
            const GVertex& v = *line->GetElm(i);
            Vertex(v, offset);
            if (still) {
                m_BoxMin = GPointDouble(std::min(m_BoxMin.x, v.x), std::min(m_BoxMin.y, v.y), std::min(m_BoxMin.z, v.z));
                m_BoxMax = GPointDouble(std::max(m_BoxMax.x, v.x), std::max(m_BoxMax.y, v.y), std::max(m_BoxMax.z, v.z));
            }
        }
        glEnd();
    }
    if (stipple)
        glDisable(GL_LINE_STIPPLE);
    return 0;
}

void DSetMultiLine::DisplayColored(OpenGLScene* view)
{
    if (!m_Lines)
        return;
    GPointDouble offset(0.0, 0.0, 0.0);
    if (view)
        offset = GPointDouble(-view->m_Target.x, -view->m_Target.y, -view->m_Target.z);
    for (unsigned long k = 0; k < m_Lines->m_Count; ++k) {
        const GMultiLine* line = m_Lines->GetAt(k);
        if (!line || line->GetNumber() == 0)
            continue;
        const unsigned long n = line->GetNumber();
        unsigned char first[3], other[3];
        line->GetElm(0)->color.GetRGB(first);
        bool varies = false;
        for (unsigned long i = 1; i < n && !varies; ++i) {
            line->GetElm(i)->color.GetRGB(other);
            varies = std::memcmp(first, other, 3) != 0;
        }
        if (m_SelectionState <= 1 && varies) {
            glShadeModel(GL_SMOOTH);
            glBegin(GL_LINE_STRIP);
            for (unsigned long i = 0; i < n; ++i) {
                const GVertex& v = *line->GetElm(i);
                unsigned char rgb[3];
                v.color.GetRGB(rgb);
                glColor3ub(rgb[0], rgb[1], rgb[2]);
                Vertex(v, offset);
            }
            glEnd();
            continue;
        }
        glShadeModel(GL_FLAT);
        if (m_SelectionState < 2) {
            unsigned char rgb[3];
            line->GetElm(0)->color.GetRGB(rgb);
            glColor3ub(rgb[0], rgb[1], rgb[2]);
        } else {
            SetColorsGl(PrefGlobal.m_ColorSelectedEntity);
        }
        glBegin(n == 1 ? GL_POINTS : GL_LINE_STRIP);
        for (unsigned long i = 0; i < n; ++i)
            Vertex(*line->GetElm(i), offset);
        glEnd();
    }
}

int DSetMultiLine::GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view)
{
    if ((mode == 0 && !IsInvisible(view)) || (mode == 1 && !IsVisible(view)))
        return 1;
    UpdateBoundingBox();
    if (m_BoxMin.x > 1e100)
        return 1;
    min = m_BoxMin;
    max = m_BoxMax;
    return 0;
}

int DSetMultiLine::IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp)
{
    if (!GetCrit(visKind, selKind, includeTemp) || !(pick.m_KindMask & KIND_MULTILINE) || !m_Lines)
        return 0;
    int hit = 0;
    for (unsigned long i = 0; i < m_Lines->m_Count; ++i)
        if (GMultiLine* line = m_Lines->GetAt(i))
            if (line->IsSelected(pick) == 1)
                hit = 1;
    return hit;
}

int DSetMultiLine::IsSelected(GMultiLine& polygon, int mode, int visKind, int selKind, unsigned long kindMask)
{
    if (!GetCrit(visKind, selKind, 0) || !(kindMask & KIND_MULTILINE) || !m_Lines)
        return 0;
    for (unsigned long i = 0; i < m_Lines->m_Count; ++i) {
        GMultiLine* line = m_Lines->GetAt(i);
        if (!line)
            continue;
        const long inside = line->IsSelected(polygon, mode, kindMask);
        if (mode != 0 && inside)
            return 1;
        if (mode == 0 && !inside)
            return 0;
    }
    return mode != 0 ? 0 : 1;
}

void DSetMultiLine::operator+=(const GVector3& translation)
{
    if (m_Lines)
        for (unsigned long i = 0; i < m_Lines->m_Count; ++i)
            if (GMultiLine* line = m_Lines->GetAt(i))
                *line += translation;
    if (m_BoxMin.x <= 1e100) {
        m_BoxMin += translation;
        m_BoxMax += translation;
    }
    DeleteDisplayList();
}

void DSetMultiLine::operator*=(const Matrix3x4& transform)
{
    if (m_Lines)
        for (unsigned long i = 0; i < m_Lines->m_Count; ++i)
            if (GMultiLine* line = m_Lines->GetAt(i))
                *line *= transform;
    GPointDouble::BoundingBox_Init(m_BoxMin, m_BoxMax);
    DeleteDisplayList();
}

VtnString DSetMultiLine::GetProperty(int)
{
    if (!m_Lines)
        return CVtnDCompApp::LoadString(236);
    return VtnFormatProperty(CVtnDCompApp::LoadString(235), {static_cast<long>(m_Lines->m_Count)});
}

void DSetMultiLine::Explode(DGroup* group, TableSimpleOf<DComp>* table, bool deleteThis, long mode)
{
    if (!group && !table)
        return;
    if (m_Lines) {
        for (unsigned long i = 0; i < m_Lines->m_Count; ++i) {
            const GMultiLine* line = m_Lines->GetAt(i);
            if (!line)
                continue;
            DComp* comp = nullptr;
            if (line->GetNumber() == 1) {
                const GVertex* v = line->GetElm(0);
                comp = new DPoint(new GPointComp(GPointDouble(v->x, v->y, v->z)));
            } else {
                comp = new DMultiLine(new GMultiLine(*line));
            }
            if (mode == 1)
                static_cast<DAspect&>(*comp) = static_cast<const DAspect&>(*this);
            if (group)
                group->Insert(comp, mode == 2);
            if (table)
                table->RecordNewElm_I(comp);
        }
    }
    if (deleteThis)
        delete this;
}

int DSetMultiLine::SaveBin(FILE* file, int, Thermometer* progress)
{
    if (!m_Lines)
        m_Lines = new TableSimpleOf<GMultiLine>();
    FileBlocWrite block(file, FB_SET_MULTILINE);
    const uint8_t version = 2;
    if (std::fwrite(&version, 1, 1, file) != 1)
        return 1;
    const int common = SaveBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    const double box[6] = {m_BoxMin.x, m_BoxMin.y, m_BoxMin.z, m_BoxMax.x, m_BoxMax.y, m_BoxMax.z};
    if (std::fwrite(box, sizeof(double), 6, file) != 6)
        return 1;
    // A group that borrows the polylines: it must not delete them.
    GGroup group(0);
    for (unsigned long i = 0; i < m_Lines->m_Count; ++i)
        if (GMultiLine* line = m_Lines->GetAt(i))
            group.m_Children.RecordNewElm_I(line);
    ReadWrite stream = ReadWrite::OnFile(file);
    char error[256] = {0};
    long result = 1;
    try {
        result = group.BinSave(stream, progress, error);
    } catch (...) {
        result = 1;
    }
    group.m_Children.Clear();
    if (result != 0)
        return 1;
    return block.Close() == 0 ? 0 : 1;
}

int DSetMultiLine::ReadBin(FILE* file, int, Thermometer* progress)
{
    uint8_t version = 0;
    if (!FileBlocRead::ReadValue(file, version))
        return 2;
    if (version != 1 && version != 2)
        return 3;
    const int common = ReadBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    double box[6];
    for (double& d : box)
        if (!FileBlocRead::ReadValue(file, d))
            return 2;
    m_BoxMin = GPointDouble(box[0], box[1], box[2]);
    m_BoxMax = GPointDouble(box[3], box[4], box[5]);
    DeleteLines();
    ReadWrite stream = ReadWrite::OnFile(file);
    char error[256] = {0};
    if (version == 1) {
        m_Lines = GMultiLine::LoadFromExternalFile(stream, progress, error);
        return m_Lines ? 0 : 1;
    }
    long type = 0;
    GComp* read = nullptr;
    const long result = GComp::BinReadComp(stream, type, read, progress, error);
    GGroup* group = dynamic_cast<GGroup*>(read);
    // A group given up frees the lines it read, whatever its stream said
    // about owning them: nothing else holds them.
    if (group)
        group->m_Owning = 1;
    if (result != 0) {
        delete read;
        return static_cast<int>(result);
    }
    if (!group || type != GGroup::ChunkType) {
        delete read;
        return 2;
    }
    group->m_Owning = 0;
    m_Lines = new TableSimpleOf<GMultiLine>();
    for (unsigned long i = 0; i < group->m_Children.m_Count; ++i) {
        GComp* child = group->m_Children.GetAt(i);
        if (GMultiLine* line = dynamic_cast<GMultiLine*>(child))
            m_Lines->RecordNewElm_I(line);
        else
            delete child;
    }
    group->m_Children.Clear();
    delete group;
    return 0;
}
