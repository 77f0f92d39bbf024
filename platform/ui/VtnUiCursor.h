#pragma once
// Mouse cursors: a stock shape, or a cursor resource by id or by name. The
// application cursor is set with Set (which returns the previous one, so a
// caller can put it back); while a wait cursor is running (BeginWait / EndWait,
// counted) the wait cursor shows, and when the last one ends the cursor last
// set comes back.
#include <string>

enum class VtnCursorShape { None, Arrow, Wait, Cross, IBeam, NoDrop, Hand, SizeAll, SizeNS, SizeWE, Resource };

class VtnUiCursor {
public:
    VtnUiCursor() = default;
    explicit VtnUiCursor(VtnCursorShape shape) : m_shape(shape) {}
    // A cursor resource by numeric id, or by name.
    static VtnUiCursor FromResource(int id);
    static VtnUiCursor FromName(const std::string& name);

    VtnCursorShape Shape() const { return m_shape; }
    int ResourceId() const { return m_resourceId; }
    const std::string& Name() const { return m_name; }
    bool operator==(const VtnUiCursor& other) const;

    // The application cursor.
    static VtnUiCursor Set(const VtnUiCursor& cursor);
    static VtnUiCursor Current();
    // What is on screen now: the wait cursor while one runs, else Current().
    static VtnUiCursor Shown();
    static void BeginWait();
    static void EndWait();
    // Shows again what should show (after something else changed the cursor).
    static void Restore();
    static int WaitDepth();

private:
    VtnCursorShape m_shape = VtnCursorShape::Arrow;
    int m_resourceId = 0;
    std::string m_name;
};
