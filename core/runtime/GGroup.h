#pragma once
// GGroup: an entity made of a list of child entities. An owning group
// deletes its children with itself.
#include "core/runtime/BlockPool.h"
#include "core/runtime/GComp.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GCompSel;
class GMultiLine;
class GVector3;
class Matrix3x4;
class Thermometer;
struct ReadWrite;

class VTNCORE_API GGroup : public virtual GComp {
    VTN_BLOCKPOOL_CLASS(GGroup)

public:
    enum { ChunkType = 51, ClassVersion = 1 };
    // Groups nested deeper than this in a stream are refused: each level
    // costs the reader stack, and a crafted file could otherwise exhaust it.
    enum { MaxReadDepth = 256 };

    explicit GGroup(long owning);
    // An owning group of copies (GetCopy) of the other's children.
    GGroup(const GGroup& other);
    GGroup& operator=(const GGroup&) = delete;
    ~GGroup() override;

    // An owning group deletes every child, last first; any group then
    // empties its table.
    void Clear();

    // Chunk 51: base body, version byte 1, int32 owning flag, int32 child
    // count, one chunk per child. A child's 1 ends the save; a child's 2 is
    // returned once the others are written.
    long BinSave(ReadWrite& stream, Thermometer* progress, char* error) override;
    // Reads the children through GComp::BinReadComp: 1 and 2 end the read
    // at once, 3 is returned after the others. The owning flag is the one
    // read. E_FileError for a negative count or beyond MaxReadDepth.
    long BinRead(ReadWrite& stream, Thermometer* progress, char* error) override;
    GComp* GetCopy() const override;
    void operator+=(const GVector3& translation) override;
    void operator*=(const Matrix3x4& transform) override;

    // Every child may improve the record; 1 when one of them took it.
    long IsSelected(GCompSel& selection) override;
    // mode non-zero: 1 when some child answers 1. mode 0: 1 when every
    // child answers 1 (an empty group included).
    long IsSelected(GMultiLine& polyline, long mode, unsigned long kindMask) override;

    TableSimpleOf<GComp> m_Children;
    long m_Owning;   // non-zero: the group deletes its children
};
