/*
 * Draws one range of a shared cloud's points and reports the box around them; the points stay in
 * the parent group's cloud. Display picks a lit or a plain pass from the representation and
 * compiles the vertices into one of two display lists, while colour, point size and view offset
 * are set outside the lists. PointsToDraw thins a range to a point budget, and DrawPlain and
 * GetBoundingBox walk its result alike, so the box fits the plain full drawing. A change to what a
 * list holds needs the lists deleted, as SetShadingType and SetCloudDensity do.
 */
#include "scene/components/DPatch.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>

#include "core/cloud/GCloud.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GVector3.h"
#include "scene/components/DPatchGroup.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/DCompTree.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

namespace {

void Grow(GPointDouble& min, GPointDouble& max, const GPointDouble& p)
{
    min = GPointDouble(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = GPointDouble(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

}  // namespace

DPatch::DPatch(DPatchGroup& group) : m_BoxMin(0, 0, 0), m_BoxMax(0, 0, 0), m_FirstPoint(0), m_PointCount(0)
{
    group.Insert(this, 1);
    // Points appended to the cloud later start at this index, so the empty range can be grown over
    // them by raising m_PointCount.
    m_FirstPoint = group.m_Entity ? static_cast<uint32_t>(group.m_Entity->GetNumber()) : 0;
    m_FrontSide = 0;
}

// Copies the range but no points: the copy shows the same points only under a group whose cloud
// has them at the same indexes, as the copy constructor of DPatchGroup arranges.
DPatch::DPatch(const DPatch& other)
    : DComp(other), m_BoxMin(other.m_BoxMin), m_BoxMax(other.m_BoxMax), m_FirstPoint(other.m_FirstPoint),
      m_PointCount(other.m_PointCount)
{
}

DComp* DPatch::GetCopy() const
{
    return new DPatch(*this);
}

// Null for a missing parent as well as for one of another type, so callers test the result.
DPatchGroup* DPatch::Group() const
{
    return dynamic_cast<DPatchGroup*>(m_Parent);
}

// With count 1000 and budget 300 the step is 3.33 and 300 points are drawn, the last at offset
// 996. With count 200 and budget 300 the step would be 0.67, so it becomes 1 and all 200 are
// drawn.
DPatch::Range DPatch::PointsToDraw(uint32_t first, uint32_t count, unsigned long cloudSize, unsigned long budget)
{
    Range r;
    r.first = first;
    r.end = std::min<unsigned long>(static_cast<unsigned long>(first) + count, cloudSize);
    const unsigned long available = r.end > r.first ? r.end - r.first : 0;
    // A budget of 0 avoids the division and leaves drawn at 0, so nothing is drawn.
    r.step = budget ? static_cast<double>(count) / static_cast<double>(budget) : 1.0;
    r.drawn = budget;
    if (r.step < 1.0) {
        r.step = 1.0;
        r.drawn = count;
    }
    // A range beyond the cloud stops at its last point.
    r.drawn = std::min<unsigned long>(r.drawn, static_cast<unsigned long>(available / r.step + 0.999999));
    // An empty range, or one starting beyond the cloud, has no points to draw.
    if (available == 0)
        r.drawn = 0;
    return r;
}

// The box grows in world coordinates while the vertices are relative to origin. It is rebuilt by
// the full drawing alone, since the moving one may use a smaller budget and would give a different
// box.
void DPatch::DrawPlain(DPatchGroup& group, bool still, const GPointDouble& origin)
{
    GCloud& cloud = *group.m_Entity;
    const unsigned long budget =
        static_cast<unsigned long>(std::max(0, still ? PrefGlobal.m_DispNbPtPatch : PrefGlobal.m_DispNbPtPatchLight));
    const Range r = PointsToDraw(m_FirstPoint, m_PointCount, cloud.GetNumber(), budget);
    if (still)
        GPointDouble::BoundingBox_Init(m_BoxMin, m_BoxMax);
    glBegin(GL_POINTS);
    for (unsigned long i = 0; i < r.drawn; ++i) {
        const unsigned long index = r.first + static_cast<unsigned long>(i * r.step);
        // Guards against a rounded product i * step that reaches the end of the range.
        if (index >= r.end)
            break;
        const GPointDoubleCol p = cloud.GetPoint(index);
        // The subtraction is done in double before narrowing, which keeps the small differences
        // between points far from zero.
        glVertex3f(static_cast<float>(p.x - origin.x), static_cast<float>(p.y - origin.y),
                   static_cast<float>(p.z - origin.z));
        if (still)
            Grow(m_BoxMin, m_BoxMax, p);
    }
    glEnd();
}

// Ignores the point budget and walks the whole range, clamped to the cloud. Points whose state is
// below 3 are skipped, and they do not count for the box either.
void DPatch::DrawLit(DPatchGroup& group, bool smooth, const GPointDouble& origin)
{
    GCloud& cloud = *group.m_Entity;
    // The flag belongs to the group, so the first patch drawn orients the normals for its siblings
    // too.
    if (!group.m_NormalsOriented) {
        cloud.NormalTableOrient();
        group.m_NormalsOriented = true;
    }
    const unsigned long end = std::min<unsigned long>(static_cast<unsigned long>(m_FirstPoint) + m_PointCount,
                                                      cloud.GetNumber());
    GPointDouble::BoundingBox_Init(m_BoxMin, m_BoxMax);
    glBegin(GL_POINTS);
    for (unsigned long i = m_FirstPoint; i < end; ++i) {
        short state = 0;
        GVector3 normal;
        GPointDouble pos;
        const GPointDoubleCol p = cloud.GetPoint(i, smooth, state, normal, pos);
        if (state < 3)
            continue;
        // The flipped normal ends up in the compiled list, so a change of this flag shows only
        // after the list is deleted.
        if (group.m_NormalsInverted)
            normal = GVector3(-normal.x, -normal.y, -normal.z);
        glNormal3d(normal.x, normal.y, normal.z);
        glVertex3f(static_cast<float>(p.x - origin.x), static_cast<float>(p.y - origin.y),
                   static_cast<float>(p.z - origin.z));
        Grow(m_BoxMin, m_BoxMax, p);
    }
    glEnd();
}

// The list is passed by reference because a newly made name must be stored in the member for the
// next call.
template <class Draw>
void DPatch::CallOrCompile(uint32_t& list, Draw draw)
{
    if (list && glIsList(list)) {
        glCallList(list);
        return;
    }
    // A context switch may have deleted the list: it is made again.
    list = glGenLists(1);
    // Without a list name the points are drawn directly; the member stays 0, so the next call
    // tries again.
    if (!list) {
        draw();
        return;
    }
    glNewList(list, GL_COMPILE_AND_EXECUTE);
    // An exception must not leave the list open or keep a half-filled one, which later calls would
    // replay as complete. The list is dropped and the exception passed on to Display.
    try {
        draw();
    } catch (...) {
        glEndList();
        glDeleteLists(list, 1);
        list = 0;
        throw;
    }
    glEndList();
}

int DPatch::Display(short still, OpenGLScene* view)
{
    DPatchGroup* group = Group();
    if (!IsVisible(view) || !group || !group->m_Entity || group->m_Entity->GetNumber() == 0)
        return 0;
    GCloud& cloud = *group->m_Entity;
    // The lists hold the points relative to the cloud's origin, so moving
    // the view's target keeps them.
    const GPointDouble origin = cloud.m_Header.StoredToWorld(GPointDouble(0.0, 0.0, 0.0));
    const GPointDouble target = view ? view->m_Target : GPointDouble(0.0, 0.0, 0.0);
    const float dpi = view ? view->m_DpiScale : 1.0f;
    const bool lit = cloud.NormalTableGet() != nullptr;
    const RepresentationType r = m_Representation;
    glColor3f(m_Red, m_Green, m_Blue);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Moves the origin-relative vertices to their place relative to the view's target. Being
    // outside the lists, it follows the target without compiling them again.
    glTranslated(origin.x - target.x, origin.y - target.y, origin.z - target.z);
    try {
        // The lit flag of the flat representations draws each leaf's
        // normal unsmoothed.
        auto litPass = [&](bool flatLit) {
            SetMaterial();
            glEnable(GL_LIGHTING);
            glDisable(GL_POLYGON_OFFSET_LINE);
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glShadeModel(GL_FLAT);
            glEnable(GL_COLOR_MATERIAL);
            // Point size in pixels from the normal table's size: 0.5 units at 10 pixels per unit
            // gives 0.5 * 10 * 1.6 = 8. It is truncated and kept at 1 or more.
            const double pixels = view ? cloud.NormalTableGetSize() * view->m_PixelsPerUnit * 1.6 : 1.0;
            glPointSize(static_cast<float>(std::max(1, static_cast<int>(pixels))));
            CallOrCompile(m_DisplayList2, [&] { DrawLit(*group, !flatLit, origin); });
            glDisable(GL_LIGHTING);
        };
        auto plainPass = [&](bool stillPass, uint32_t& list) {
            glDisable(GL_LIGHTING);
            glPointSize(m_PointSize * dpi);
            CallOrCompile(list, [&] { DrawPlain(*group, stillPass, origin); });
        };
        if (lit && (r == REPR_SMOOTH || r == REPR_FLAT)) {
            litPass(r == REPR_FLAT);
        } else if (lit && (r == REPR_SMOOTH_WIRE || r == REPR_FLAT_WIRE)) {
            litPass(r != REPR_SMOOTH_WIRE);
            // The second layer is drawn in the complementary colour over the lit one. It takes
            // list 1, because list 2 already holds the lit points.
            glColor3f(1.0f - m_Red, 1.0f - m_Green, 1.0f - m_Blue);
            plainPass(true, m_DisplayList1);
        } else if (lit && (r == REPR_SMOOTH_ROTATION_WIRE || r == REPR_FLAT_ROTATION_WIRE) && still) {
            litPass(r != REPR_SMOOTH_ROTATION_WIRE);
        } else {
            // The full drawing and the moving one each keep their list.
            plainPass(still != 0, still ? m_DisplayList2 : m_DisplayList1);
        }
    } catch (...) {
    }
    // Reached after an exception as well, so the matrix stack stays balanced.
    glPopMatrix();
    // Small clouds are always drawn directly.
    if (cloud.GetNumber() < 10)
        DeleteDisplayList();
    return 0;
}

// Returns 0 with the box, or 1 with min and max untouched when there is none. Mode 0 accepts
// hidden patches, mode 1 visible ones, and other modes do not test visibility.
int DPatch::GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view)
{
    if (m_PointCount == 0 || (mode == 0 && !IsInvisible(view)) || (mode == 1 && !IsVisible(view)))
        return 1;
    // The box is the one the full drawing builds, walked here without a
    // view or a GL call.
    DPatchGroup* group = Group();
    // Without a group or cloud the stored box is used, for example the one read from the project
    // file.
    if (group && group->m_Entity) {
        GCloud& cloud = *group->m_Entity;
        const unsigned long budget = static_cast<unsigned long>(std::max(0, PrefGlobal.m_DispNbPtPatch));
        const Range r = PointsToDraw(m_FirstPoint, m_PointCount, cloud.GetNumber(), budget);
        GPointDouble::BoundingBox_Init(m_BoxMin, m_BoxMax);
        for (unsigned long i = 0; i < r.drawn; ++i) {
            const unsigned long index = r.first + static_cast<unsigned long>(i * r.step);
            if (index >= r.end)
                break;
            Grow(m_BoxMin, m_BoxMax, cloud.GetPoint(index));
        }
    }
    // A minimum above 1e100 marks a box that has taken no point.
    if (m_BoxMin.x > 1e100)
        return 1;
    min = m_BoxMin;
    max = m_BoxMax;
    return 0;
}

void DPatch::SetShadingType(RepresentationType mode)
{
    if (m_Representation == mode)
        return;
    // List 2 may hold lit or plain points and list 1 a moving drawing or a second layer, depending
    // on the representation, so neither may outlive a change of it.
    m_Representation = mode;
    DeleteDisplayList();
}

// Compares with the size the cloud has now, so it must be called before the cloud takes the new
// one; afterwards the two are equal and the lists stay.
void DPatch::SetCloudDensity(float density)
{
    DPatchGroup* group = Group();
    if (group && group->m_Entity && density != group->m_Entity->NormalTableGetSize())
        DeleteDisplayList();
}

// Shifts the box alone, since the group moves the shared cloud once for all its patches. An empty
// box keeps its marker.
void DPatch::operator+=(const GVector3& translation)
{
    if (m_BoxMin.x <= 1e100) {
        m_BoxMin += translation;
        m_BoxMax += translation;
    }
}

// A rotated box would no longer fit the points, so it is emptied; GetBoundingBox builds it again
// from the cloud.
void DPatch::operator*=(const Matrix3x4&)
{
    GPointDouble::BoundingBox_Init(m_BoxMin, m_BoxMax);
}

int DPatch::SaveBin(FILE* file, int, Thermometer* progress)
{
    FileBlocWrite block(file, FB_PATCH);
    const uint8_t version = 1;
    if (std::fwrite(&version, 1, 1, file) != 1)
        return 1;
    const int common = SaveBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    const double box[6] = {m_BoxMin.x, m_BoxMin.y, m_BoxMin.z, m_BoxMax.x, m_BoxMax.y, m_BoxMax.z};
    const uint32_t range[2] = {m_FirstPoint, m_PointCount};
    if (std::fwrite(box, sizeof(double), 6, file) != 6 || std::fwrite(range, sizeof(uint32_t), 2, file) != 2)
        return 1;
    return block.Close() == 0 ? 0 : 1;
}

// Returns 2 for a record that ends early and 3 for an unknown version, which DPatchGroup::ReadBin
// skips. The fields must be read in the order SaveBin writes them.
int DPatch::ReadBin(FILE* file, int, Thermometer* progress)
{
    uint8_t version = 0;
    if (!FileBlocRead::ReadValue(file, version))
        return 2;
    if (version != 1)
        return 3;
    const int common = ReadBinCommon(file, 0, progress);
    if (common != 0)
        return common;
    double box[6];
    for (double& d : box)
        if (!FileBlocRead::ReadValue(file, d))
            return 2;
    // The range is not checked against the cloud here; PointsToDraw and DrawLit clamp it when they
    // use it.
    if (!FileBlocRead::ReadValue(file, m_FirstPoint) || !FileBlocRead::ReadValue(file, m_PointCount))
        return 2;
    m_BoxMin = GPointDouble(box[0], box[1], box[2]);
    m_BoxMax = GPointDouble(box[3], box[4], box[5]);
    return 0;
}
