/*
 * Holds one cloud and the patches that show ranges of it, and keeps the two in step when they are
 * copied, moved, saved or read. The cloud belongs to the DCloud part and the patches are children
 * of the DGroup part. Moves and transforms go to the cloud once and then to each patch, which
 * adjusts just its box. In the project file the cloud precedes the patches, so it is there when
 * the patches are made.
 */
#include "scene/components/DPatchGroup.h"

#include <cstdint>

#include "core/cloud/GCloud.h"
#include "scene/components/DPatch.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"
#include "scene/document/Preference.h"

namespace {

DComp* Make()
{
    return new DPatchGroup();
}

// Initialising this constant registers the creator as the module loads; the comma expression only
// supplies the value true.
const bool g_Registered = (VtnRegisterDCompCreator(FB_PATCH_GROUP, &Make), true);

// The fewest bytes a patch block can take: header, version, the shortest
// common record the reader accepts is longer than this, box and range.
constexpr int64_t kLeastPatchBytes = FileBlocRead::HeaderSize + 1 + 48 + 8;

}  // namespace

DPatchGroup::DPatchGroup() : m_NormalsOriented(false), m_NormalsInverted(false), m_Color2(PrefGlobal.m_ColorPatch2)
{
    DCloud::SetColors(PrefGlobal.m_ColorPatch);
    m_PointSize = static_cast<float>(PrefGlobal.m_SizeSetOfPoints);
}

// The cloud is copied before the patches, whose ranges index into it. The copy starts with its
// normals marked as not oriented, so its first display orients them.
DPatchGroup::DPatchGroup(const DPatchGroup& other)
    : DComp(other), DGroup(), DCloud(nullptr), m_NormalsOriented(false), m_NormalsInverted(false), m_Color2(other.m_Color2)
{
    m_Entity = other.m_Entity ? new GCloud(*other.m_Entity) : nullptr;
    m_NbStatic = other.m_NbStatic;
    m_NbMoving = other.m_NbMoving;
    for (unsigned long i = 0; i < other.m_Children.m_Count; ++i)
        Insert(other.m_Children.GetAt(i)->GetCopy(), 0);
}

DPatchGroup::~DPatchGroup() = default;

DComp* DPatchGroup::GetCopy() const
{
    return new DPatchGroup(*this);
}

// Normals are oriented before the patches draw, and even while the group is hidden.
int DPatchGroup::Display(short still, OpenGLScene* view)
{
    if (m_Entity && !m_NormalsOriented) {
        m_Entity->NormalTableOrient();
        m_NormalsOriented = true;
    }
    if (IsVisible(view))
        return DGroup::Display(still, view);
    return 0;
}

// Passes the call to the patches, which hold the lists, and combines their results: 0 means that
// each returned 0.
int DPatchGroup::DeleteDisplayList()
{
    int result = 0;
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        result |= m_Children.GetAt(i)->DeleteDisplayList();
    return result;
}

// A group that is already visible returns at once, so patches hidden one by one stay hidden.
void DPatchGroup::SetVisible(bool undo, const OpenGLScene* view)
{
    if (IsVisible(view))
        return;
    DComp::SetVisible(false, view);
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        m_Children.GetAt(i)->SetVisible(undo, view);
}

// On success the colour also becomes the preference that the constructor gives to new groups. When
// the DGroup part refuses, neither is changed.
int DPatchGroup::SetObjectColor(unsigned long color, unsigned long match, unsigned int flags)
{
    if (DGroup::SetObjectColor(color, match, flags) != 0)
        return 1;
    SetColors(color);
    PrefGlobal.m_ColorPatch = static_cast<uint32_t>(color);
    return 0;
}

unsigned long DPatchGroup::GetColor(unsigned int flags)
{
    if (((flags & 1) && IsInvisible(nullptr) && m_VisibilityMask == 0) ||
        (m_Children.m_Count == 1 && (!m_Entity || m_Entity->GetNumber() == 0)))
        return VTN_NO_COLOR;
    // Patches without a colour are passed over: red, none, red gives red, while red and blue give
    // VTN_ANY_COLOR. With no coloured patch the result is VTN_NO_COLOR.
    unsigned long common = VTN_NO_COLOR;
    for (unsigned long i = 0; i < m_Children.m_Count; ++i) {
        const unsigned long c = m_Children.GetAt(i)->GetColor(flags);
        if (c == VTN_NO_COLOR)
            continue;
        if (common == VTN_NO_COLOR)
            common = c;
        else if (c != common)
            return VTN_ANY_COLOR;
    }
    return common;
}

void DPatchGroup::operator+=(const GVector3& translation)
{
    if (m_Entity)
        *m_Entity += translation;
    // The next display orients the normals of the moved cloud again.
    m_NormalsOriented = false;
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        *m_Children.GetAt(i) += translation;
    DComp::DeleteDisplayList();
}

void DPatchGroup::operator*=(const Matrix3x4& transform)
{
    if (m_Entity)
        *m_Entity *= transform;
    m_NormalsOriented = false;
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        *m_Children.GetAt(i) *= transform;
    DComp::DeleteDisplayList();
}

// Writes a version byte, the cloud's block, the patch count and one block per patch. A patch
// returning 1 stops the save; a 2 is remembered and returned after the remaining patches are
// written.
int DPatchGroup::SaveBin(FILE* file, int, Thermometer* progress)
{
    FileBlocWrite block(file, FB_PATCH_GROUP);
    const uint8_t version = 1;
    if (std::fwrite(&version, 1, 1, file) != 1)
        return 1;
    DCloud::SaveBin(file, 0, progress);
    const uint32_t count = static_cast<uint32_t>(m_Children.m_Count);
    if (std::fwrite(&count, sizeof count, 1, file) != 1)
        return 1;
    int result = 0;
    for (unsigned long i = 0; i < m_Children.m_Count; ++i) {
        const int child = m_Children.GetAt(i)->SaveBin(file, 0, progress);
        if (child == 1)
            return 1;
        if (child == 2)
            result = 2;
    }
    if (block.Close() != 0)
        return 1;
    return result;
}

// Returns 0 when all was read, 3 when something unknown was left out but the group is usable, and
// 1 or 2 on failure.
int DPatchGroup::ReadBin(FILE* file, int, Thermometer* progress)
{
    uint8_t version = 0;
    if (!FileBlocRead::ReadValue(file, version))
        return 2;
    if (version != 1)
        return 3;
    FileBlocType type = FB_UNKNOWN;
    FileBlocRead cloudHeader(file, type);
    if (type != FB_CLOUD)
        return 2;
    const int cloud = DCloud::ReadBin(file, 0, progress);
    if (cloud == 1 || cloud == 2)
        return cloud;
    if (cloud == 3) {
        // The constructor inserts the patch into the group, so no pointer is kept here. Its range
        // is empty.
        new DPatch(*this);
        return 3;
    }
    uint32_t count = 0;
    if (!FileBlocRead::ReadValue(file, count))
        return 1;
    // A count the rest of the block cannot hold is damage, found before any
    // patch is made.
    const int64_t end = DGroup::ReadBoundsEnd();
    const int64_t here = std::ftell(file);
    // Each patch takes at least 57 bytes plus its header, so a count of 1000 needs more than 57000
    // bytes. The 64-bit product cannot overflow, and the test is skipped when the block has no
    // known end.
    if (end != INT64_MAX && here >= 0 && static_cast<int64_t>(count) * kLeastPatchBytes > end - here)
        return 2;
    int result = 0;
    for (uint32_t i = 0; i < count; ++i) {
        FileBlocType patchType = FB_UNKNOWN;
        FileBlocRead header(file, patchType);
        if (patchType != FB_PATCH) {
            result = 3;
            break;
        }
        // The patch is in the group from construction on, and reading then replaces its initial
        // range.
        DPatch* patch = new DPatch(*this);
        const int r = patch->ReadBin(file, 0, progress);
        if (r == 0) {
            Insert(patch, 0);
            continue;
        }
        // It must leave the group before it is deleted, or the group would keep a dangling
        // pointer.
        Remove(patch);
        delete patch;
        if (r == 1 || r == 2)
            return r;
        result = 3;
        // An unknown patch version costs that patch alone: reading goes on at the next block.
        header.SkipToEnd();
    }
    // A group that read no patch still gets one, with an empty range.
    if (m_Children.m_Count == 0)
        new DPatch(*this);
    return result;
}
