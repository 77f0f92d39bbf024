#pragma once
// DComp: the base of every display component: the object in the document
// tree that owns one core entity (or, for a group, child components), draws
// and picks it and writes and reads it in the project file. It holds what
// all components share: the aspect, a 64-bit identifier, a name, the parent
// group, the document, a per-view visibility mask, a selection state and two
// display lists. Its virtual operations are the contract through which the
// document, the tree window, the views and the commands handle components.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/DAspect.h"

class DCompTree;
class DGroup;
class GCompSel;
class GGroup;
class GMultiLine;
class GVector3;
class Matrix3x4;
class OpenGLScene;
class Thermometer;

class VTNDCOMP_API DComp : public DAspect {
public:
    // What the partial copy takes from its source.
    enum : unsigned int {
        COPY_LIST1 = 0x01,
        COPY_LIST2 = 0x02,
        COPY_MASK = 0x04,
        COPY_PARENT = 0x08,
        COPY_DOCUMENT = 0x20,
        COPY_NAME = 0x40,
        COPY_SELECTION = 0x80,
    };
    static constexpr uint32_t kNoIndex = 4000000000u;

    // The library's own heap; E_NotEnoughMemory when it is exhausted, so a
    // component made by the program is freed by this library.
    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void* operator new(std::size_t size, const char* file, int line);
    static void* operator new[](std::size_t size, const char* file, int line);
    static void operator delete(void* p) noexcept;
    static void operator delete[](void* p) noexcept;
    static void operator delete(void* p, const char* file, int line) noexcept;
    static void operator delete[](void* p, const char* file, int line) noexcept;

    DComp();
    DComp(const DComp& other);
    DComp(const DComp& other, unsigned int flags);
    // The aspect, mask, document, name and selection state; the parent, the
    // index, the identifier and the display lists stay.
    DComp& operator=(const DComp& other);
    virtual ~DComp();

    // --- Virtual operations after the aspect's two ---
    virtual DComp* GetCopy() const = 0;
    virtual int Display(short still, OpenGLScene* view) = 0;
    // Deletes the display lists (1 and 2 added to the result). The lists are
    // freed through s_FreeDisplayList, which the components install with the
    // OpenGL drawing; without them there is no context and the ids are only
    // forgotten.
    virtual int DeleteDisplayList();
    static void (*s_FreeDisplayList)(uint32_t list);
    virtual int GetBoundingBox(GPointDouble& min, GPointDouble& max, int mode, const OpenGLScene* view) = 0;
    virtual void SetVisible(bool undo, const OpenGLScene* view);
    // Exchanges this component's geometry (its entity) with other's, a
    // component of the same kind; false (nothing changed) otherwise.
    virtual bool SwapGeometry(DComp& other);
    virtual void SetInvisible(bool undo, const OpenGLScene* view);
    virtual void OnSceneSplit(const OpenGLScene* view);
    virtual void OnSceneRemoved(const OpenGLScene* view);
    virtual int SetObjectColor(unsigned long color, unsigned long match, unsigned int flags);
    virtual unsigned long GetColor(unsigned int flags);
    virtual void Invert();
    virtual void SetShadingType(RepresentationType mode);
    virtual void SetCloudDensity(float density);
    virtual VtnString GetProperty(int);
    virtual int SaveBin(FILE* file, int, Thermometer* progress) = 0;
    virtual int ReadBin(FILE* file, int, Thermometer* progress) = 0;
    // Kinds whose records are large may be read on a worker while the rest
    // of the project is read: ReadBinDetached reads the record into this
    // component, just created, touching nothing shared (no display list, no
    // document); AttachDetachedRead then does on the document's thread what
    // ReadBin does beyond that, once the read gave 0.
    virtual bool ReadsDetached() const { return false; }
    virtual int ReadBinDetached(FILE* file, Thermometer* progress) { return ReadBin(file, 0, progress); }
    virtual void AttachDetachedRead() {}
    virtual GGroup* GetGComp(int, int, int);
    virtual int IsSelected(GMultiLine& polygon, int, int, int, unsigned long kindMask);
    virtual int IsSelected(GCompSel& pick, int visKind, int selKind, int includeTemp);
    virtual void operator+=(const GVector3& translation) = 0;
    virtual void operator*=(const Matrix3x4& transform) = 0;

    // --- Names and identifiers ---
    // Copies the text; null gives the generic name "Component %04d" with a
    // process-wide counter from 1.
    void SetName(const char16_t* text);
    const VtnString& GetName() const { return m_Name; }
    // Makes the name unique under root (excluded's children left out) and
    // returns the number appended.
    unsigned int MakeGenericName(DGroup& root, DGroup* excluded, const char16_t* word, int mode);
    // Breadth-first search below root (root itself not compared).
    static DComp* GetDCompFromId(DGroup& root, uint64_t id);

    // --- Visibility ---
    unsigned char GetVisibilityMask() const { return m_VisibilityMask; }
    void SetVisibilityMask(unsigned char mask) { m_VisibilityMask = mask; }
    void CopyVisibilityMaskFrom(const DComp* other);
    void CopyVisibilityMaskFrom(TableSimpleOf<DComp>* comps);
    bool IsVisible(const OpenGLScene* view) const;
    bool IsInvisible(const OpenGLScene* view) const;
    int IsInScene() const;
    int GetCrit(int visKind, int selKind, int includeTemp) const;

    // OpenGL material before lit drawing; defined with the OpenGL drawing.
    void SetMaterial();

    // --- The common record of the project file ---
    int SaveBinCommon(FILE* file, int, Thermometer* progress);
    int ReadBinCommon(FILE* file, int, Thermometer* progress);

    uint32_t m_DisplayList1;
    uint32_t m_DisplayList2;
    unsigned char m_VisibilityMask;
    DGroup* m_Parent;
    uint32_t m_IndexInParent;
    DCompTree* m_Document;
    VtnString m_Name;
    uint64_t m_Id;
    int8_t m_SelectionState;
};

// The pick kinds of the components, and the CAD kinds from 0x80 up.
enum : unsigned long {
    KIND_MESH = 0x1,
    KIND_SURF = 0x2,
    KIND_MULTILINE = 0x4,
    KIND_POINT = 0x8,
    KIND_CLOUD = 0x10,
};
