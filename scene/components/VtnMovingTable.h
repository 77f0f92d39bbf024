#pragma once
// VtnMovingTable: the triangles a large mesh draws while the view moves,
// chosen once and kept in client arrays relative to the mesh's box centre,
// so that a moving frame is one draw call: no walk of the mesh and no
// immediate-mode vertex. Each triangle has three vertices of its own, with
// its flat normal and its colour (the selection colour for a selected
// triangle), drawn as GL_TRIANGLES. Kept until the mesh changes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/runtime/GPointDouble.h"

class GTriangle1;

class VtnMovingTable {
public:
    void Clear();
    bool IsEmpty() const { return m_Triangles.empty(); }
    std::size_t GetCount() const { return m_Triangles.size(); }
    void Reserve(std::size_t triangles);
    // Appends a triangle, positions minus centre.
    void Add(const GTriangle1& triangle, const GPointDouble& centre);
    // Colours every triangle with own, or with selected when its flag bit 0
    // is set; only what changed since the last call is written again.
    void Colour(const uint8_t own[4], const uint8_t selected[4]);
    // Draws the triangles, positions plus offset, with their colours or in
    // the current colour.
    void Draw(const GPointDouble& offset, bool colours) const;

private:
    std::vector<const GTriangle1*> m_Triangles;
    std::vector<float> m_Positions;    // 9 per triangle
    std::vector<int8_t> m_Normals;     // 9 per triangle (the flat normal three times)
    std::vector<uint8_t> m_Colours;    // 12 per triangle
    std::vector<uint8_t> m_Selected;   // the bit each triangle was coloured for
    uint8_t m_Own[4] = {0, 0, 0, 0};
    uint8_t m_Sel[4] = {0, 0, 0, 0};
    bool m_Coloured = false;
    std::size_t m_SelectedCount = 0;  // without any, one colour for all
};
