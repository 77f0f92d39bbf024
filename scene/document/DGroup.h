#pragma once
// DGroup: the folder of the document tree, a component whose content is an
// ordered list of child components (groups first). Most operations forward
// to the children; drawing owns the transparent pass; saving and reading
// write and read the component records of the project file, creating each
// child from the class registered for its block type.
#include <cstdint>

#include "core/runtime/TableSimple.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/DComp.h"

class DGroupReadPlan;

class VTNDCOMP_API DGroup : public virtual DComp {
public:
    // Nesting deeper than this in a project file is refused as damaged.
    enum { MaxReadDepth = 64 };

    DGroup();
    // Copies of every child, in order, as children of the new group.
    DGroup(const DGroup& other);
    // Display components for the entities of a core group, which is consumed
    // (core becomes null): nested groups become groups, each other entity
    // the component of its kind; an entity no component takes is deleted.
    DGroup(GGroup*& core, DCompTree* doc);
    DGroup& operator=(const DGroup&) = delete;
    // Deletes every child, last first.
    ~DGroup() override;

    DComp* GetCopy() const override;
    int Display(short mode, OpenGLScene* view) override;
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int visibleOnly, const OpenGLScene* view) override;
    void SetVisible(bool record, const OpenGLScene* view) override;
    void SetInvisible(bool record, const OpenGLScene* view) override;
    void OnSceneSplit(const OpenGLScene* view) override;
    void OnSceneRemoved(const OpenGLScene* view) override;
    int SetObjectColor(unsigned long color, unsigned long match, unsigned int flags) override;
    unsigned long GetColor(unsigned int flags) override;
    void Invert() override;
    void SetShadingType(RepresentationType mode) override;
    void SetCloudDensity(float density) override;
    // A group record (block 2): version 1, the common record, the number of
    // children that wrote a block, their blocks. A child that writes nothing
    // (no entity) is left out and not counted; any real write failure gives 1.
    int SaveBin(FILE* file, int, Thermometer* progress) override;
    // The body of a group record: 0, 1 (count missing), 2 (damaged records,
    // kept what could be read) or 3 (unknown records skipped).
    int ReadBin(FILE* file, int, Thermometer* progress) override;
    GGroup* GetGComp(int visibleOnly, int, int) override;
    int IsSelected(GCompSel& pick, int visibleOnly, int, int pickTemporary) override;
    using DComp::IsSelected;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    // Makes comp the last child (a group goes after the last group); 0 when
    // comp cannot leave its former group, else 1.
    int Insert(DComp* comp, short inheritAspect);
    // Takes comp out (not deleted); 1 when it was a child.
    unsigned int Remove(DComp* comp);
    unsigned int Remove(unsigned int index);
    int GetSelectionRect(GMultiLine& polygon, int a, int visibleOnly, int c, unsigned long d,
                         TableSimpleOf<DComp>& result);

    // The bounds of the block being read: its end, and the nesting depth.
    // The document's reader sets them for the top-level group.
    static void SetReadBounds(int64_t blockEnd, int depth);
    // The end of the block being read (INT64_MAX when unknown).
    static int64_t ReadBoundsEnd();
    // True when the file stands exactly at blockEnd: a record read whole
    // ends where its block ends, and one whose counts were damaged does not.
    static bool EndsAt(FILE* file, int64_t blockEnd);
    // While a plan is set (on the calling thread), ReadBin notes the
    // records that read detached and every child's result in it instead of
    // reading them and taking the results; the plan settles them.
    static void SetReadPlan(DGroupReadPlan* plan);
    // What a child's result leaves of it (a failed child is deleted, an
    // emptied group too unless this is the root) and the group's result
    // after it.
    int TakeChildResult(DComp* child, int childResult, int result);

    TableSimpleOf<DComp> m_Children;

private:
    void Renumber(unsigned long from);
    void DrawChild(DComp* child, short mode, OpenGLScene* view);
};
