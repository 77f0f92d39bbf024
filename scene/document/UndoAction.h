#pragma once
// UndoAction: one undo step. A leaf record keeps the state of one component
// before a change (its aspect, name, visibility and parent group, in the
// record's own component part) and the component; a composite keeps nested
// records. Applying a record swaps the saved state with the live one, so one
// record serves for undo and for redo. A record is never put into a group,
// drawn or saved.
#include <cstdint>

#include "core/runtime/TableSimple.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/DComp.h"

class VTNDCOMP_API UndoAction : public DComp {
public:
    explicit UndoAction(DComp* comp);
    // Deletes its nested records and every target that is in no group (a
    // component whose insertion was undone); leaves the others alone.
    ~UndoAction() override;

    DComp* GetCopy() const override;
    int Display(short, OpenGLScene*) override;
    int GetBoundingBox(GPointDouble&, GPointDouble&, int, const OpenGLScene*) override;
    int SaveBin(FILE*, int, Thermometer*) override;
    int ReadBin(FILE*, int, Thermometer*) override;
    GGroup* GetGComp(int, int, int) override;
    void operator+=(const GVector3&) override;
    void operator*=(const Matrix3x4&) override;

    void SwapUndoRedo(UndoAction& now);
    int Apply();
    // Removes comp from the record and its nested ones; 1 when left empty.
    int RemoveComp(DComp* comp);
    int Contains(DComp* comp);
    // The record of the component itself: this leaf, or the nested leaf
    // that restores comp (the newest one); null when none.
    UndoAction* FindLeaf(DComp* comp);
    bool IsComposite() const;

    // Turns a leaf into a composite holding a copy of itself.
    void MakeComposite();

    // A leaf may also hold a geometry: a copy of the component made when the
    // record was taken, whose entity is exchanged with the component's each
    // time the record is applied (owned).
    DComp* m_Geometry = nullptr;

    TableSimpleOf<DComp> m_Targets;
    int32_t m_Direction;
    int32_t m_Dying;

private:
    UndoAction(const UndoAction& saved, int);
};

VTNDCOMP_API int UndoStackRemoveComp(DComp* comp, TableSimple* stack);
VTNDCOMP_API int UndoStackContains(DComp* comp, TableSimple* stack);
