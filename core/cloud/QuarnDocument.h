#pragma once
// The record tree of a ".qrn" project file, built while reading and thrown
// away once its clouds, meshes and polyline sets have been moved out. The
// records are read-only images of the older program's display components:
// everything but the geometry is read and ignored.
//
// Record body answers: 0 read, 1 the embedded entity failed, 2 a field is
// missing, 3 an unsupported version (the rest of the block is skipped).
#include <cstdint>
#include <cstdio>
#include <vector>

class GCloud;
class GGroup;
class GMultiLine;
class GPolyhedron;
class TableSimple;
template <class T>
class TableSimpleOf;
class Thermometer;

// Reads a block header: 32-bit length counted from the block's first byte,
// a version byte (must be 1), a 16-bit type.
struct QuarnBlocRead {
    enum { HeaderBytes = 7, MaxType = 11 };
    explicit QuarnBlocRead(FILE* file) : m_File(file) {}
    // The type; -1 for a block version other than 1 or a type above 11; -2
    // when the position cannot be taken or a field cannot be read.
    long Read();
    // Moves to the end of the block: 0, or 1 when the length cannot be
    // skipped (shorter than the header, which would leave the position
    // inside the block) or the position cannot be set.
    long Skip();

    int64_t m_Start = 0;
    FILE* m_File;
    uint32_t m_Length = 0;
};

class QuarnDAspect {
public:
    // Version 1 or 2, else 3; 2 when a field is missing.
    long ReadAspect(FILE* file);
    void CopyAspect(const QuarnDAspect& other) { *this = other; }

    uint8_t m_Flag = 1;
    float m_Colour[3] = {1.0f, 0.0f, 0.0f};
    float m_More[4] = {1.0f, 1.0f, 0.4f, 0.7f};
    int32_t m_Int1 = 0;
    float m_Size = 1.0f;
    int32_t m_Int2 = 1;
};

class QuarnDGroup;

class QuarnDcomp : public QuarnDAspect {
public:
    QuarnDcomp() = default;
    QuarnDcomp(const QuarnDcomp&) = delete;
    QuarnDcomp& operator=(const QuarnDcomp&) = delete;
    // Leaves the parent's child table, renumbering the following siblings.
    virtual ~QuarnDcomp();
    // depth: the group nesting level of the record.
    virtual long ReadBody(FILE* file, long depth, Thermometer* progress) = 0;

    QuarnDGroup* m_Parent = nullptr;
    unsigned long m_Index = 0;
};

class QuarnDGroup : public virtual QuarnDcomp {
public:
    // Groups nested deeper are refused (answer 2): each level costs the
    // reader and the extraction stack, and a crafted file could exhaust it.
    enum { MaxDepth = 256 };
    ~QuarnDGroup() override;
    long ReadBody(FILE* file, long depth, Thermometer* progress) override;
    void Append(QuarnDcomp* child);

    std::vector<QuarnDcomp*> m_Children;
};

class QuarnDCloud : public virtual QuarnDcomp {
public:
    QuarnDCloud();
    ~QuarnDCloud() override;
    long ReadBody(FILE* file, long depth, Thermometer* progress) override;
    long ReadCloudBody(FILE* file, Thermometer* progress);

    GCloud* m_Cloud;
};

class QuarnDPolyhedron : public virtual QuarnDcomp {
public:
    ~QuarnDPolyhedron() override;
    long ReadBody(FILE* file, long depth, Thermometer* progress) override;

    GPolyhedron* m_Mesh = nullptr;
};

class QuarnDSetMultiLine : public virtual QuarnDcomp {
public:
    QuarnDSetMultiLine();
    ~QuarnDSetMultiLine() override;
    long ReadBody(FILE* file, long depth, Thermometer* progress) override;

    double m_Points[6] = {};
    TableSimpleOf<GMultiLine>* m_Lines = nullptr;
    uint8_t m_TableFlag = 0;   // 0: freed by GMultiLine::DestroyTable
};

class QuarnDPatchGroup;

class QuarnDPatch : public QuarnDcomp {
public:
    // Joins the group with its display attributes; the range starts at the
    // group cloud's current count, empty.
    explicit QuarnDPatch(QuarnDPatchGroup& group);
    long ReadBody(FILE* file, long depth, Thermometer* progress) override;

    double m_Points[6] = {};
    uint32_t m_First;
    uint32_t m_Count = 0;
};

class QuarnDPatchGroup : public QuarnDGroup, public QuarnDCloud {
public:
    long ReadBody(FILE* file, long depth, Thermometer* progress) override;
};

class QuarnDocument {
public:
    QuarnDocument();
    ~QuarnDocument();
    QuarnDocument(const QuarnDocument&) = delete;
    QuarnDocument& operator=(const QuarnDocument&) = delete;

    // A new root holding one empty default group as child 0.
    void Reset();
    // The document body after its header: 0, 1, 2 or 3 as the record bodies.
    long ReadBody(FILE* file, Thermometer* progress);

    // Opens and reads the file: the load status (0 success, 1 not opened,
    // 2 reading error, 3 format, 4 something skipped).
    long Load(const char* path, Thermometer* progress);

    // Moves the entities the flags ask for out of the tree.
    void ExtractToGroup(long flags, GGroup& out);
    void ExtractToTables(long flags, TableSimple*& clouds, TableSimple*& meshes, TableSimple*& lines);

    double m_View[15] = {};
    QuarnDGroup* m_Root = nullptr;
    QuarnDGroup* m_Default = nullptr;
};
