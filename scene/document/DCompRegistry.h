#pragma once
// What the document model needs to know of the component classes, which
// live above it (with the OpenGL drawing): each class registers, when the
// library loads, a creator for its project-file block type and a test for
// its kind. The document's selection tables, the group reader and the tree
// window go through this table; a kind or block type that nothing has
// registered is simply unknown.
#include "scene/VtnDCompApi.h"
#include "scene/document/FileBlocType.h"

class DComp;
class GComp;

// The kinds, in the order in which the selection and the tree test them.
enum DCompKind : int {
    KIND_DCLOUD,
    KIND_DPOINT,
    KIND_DMULTILINE,
    KIND_DSETMULTILINE,
    KIND_DPOLYHEDRON,
    KIND_DSURF,
    KIND_DLABEL,
    KIND_DT_EDGE,
    KIND_DT_WIRE,
    KIND_DT_SURFACE,
    KIND_DT_CURVE,
    KIND_DT_FACE,
    KIND_DT_SHELL,
    KIND_DT_COMPOUND,
    KIND_DCOORSYS,
    KIND_COUNT
};

struct DCompKindInfo {
    // The component as an object of the kind (the pointer the kind's
    // selection table holds), or null when it is not of the kind.
    void* (*as)(DComp* comp);
    // Whether it holds its content (its core entity; for a label, its data).
    bool (*hasContent)(const DComp* comp);
    // For polylines: whether the polyline is a CAD wire entity.
    bool (*isWire)(const DComp* comp);
    // For clouds: builds (enable) or drops the entity's search structures.
    void (*searchStructures)(DComp* comp, bool enable);
};

typedef DComp* (*DCompCreator)();
// Wraps a core entity in a new component that takes it over; null when the
// entity is not of the wrapper's kind (the entity is then untouched).
typedef DComp* (*DEntityWrapper)(GComp* entity);

VTNDCOMP_API void VtnRegisterDCompKind(DCompKind kind, const DCompKindInfo& info);
// The component as kind (null when not of it or the kind is unregistered).
VTNDCOMP_API void* VtnAsKind(DComp* comp, DCompKind kind);
VTNDCOMP_API bool VtnIsKind(const DComp* comp, DCompKind kind);
VTNDCOMP_API bool VtnHasContent(const DComp* comp, DCompKind kind);
// A polyline component whose polyline is a wire.
VTNDCOMP_API bool VtnIsWirePolyline(const DComp* comp);
// Enables or drops the search structures of a cloud component's cloud.
VTNDCOMP_API void VtnCloudSearchStructures(DComp* comp, bool enable);

VTNDCOMP_API void VtnRegisterDCompCreator(FileBlocType type, DCompCreator creator);
// Null when no class reads that block type.
VTNDCOMP_API DCompCreator VtnFindDCompCreator(FileBlocType type);

VTNDCOMP_API void VtnRegisterEntityWrapper(DEntityWrapper wrapper);
// The component of the first wrapper that takes the entity, or null.
VTNDCOMP_API DComp* VtnWrapEntity(GComp* entity);
