#pragma once
// GContWatch: the border nodes of the points a border passes more than once,
// each listed on its own border ring. A ring cut gives its cut-off nodes to
// their points as ring nodes, which changes something only for such points
// (a point with one border node has it as ring node already): with the list,
// a cut that leaves the long part of a ring where it is finds those nodes
// without walking the part.
// Kept exact by the ring operations: every border node of a point with more
// than one border node (or whose ring node is no border node) is listed, a
// listed node is a live border node on the list of its own ring, and listed
// once. A list may also hold nodes whose point has gone back to one border
// node; a cut drops those it meets.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class GContHole;
class GContNode;

class VTNCORE_API GContWatch {
public:
    GContWatch() = default;
    GContWatch(const GContWatch&) = delete;
    GContWatch& operator=(const GContWatch&) = delete;

    bool Listed(const GContNode* n) const;
    // Lists n on its ring; nothing when n is null, no border node, or listed.
    void Add(GContNode* n);
    // Takes n off its ring's list; nothing when it is not listed.
    void Remove(GContNode* n);
    // n goes over to ring 'to', its listing with it.
    void Move(GContNode* n, GContHole* to);
    // The list of 'from' goes over to 'to', whose nodes they have become.
    void Append(GContHole* from, GContHole* to);
    // Takes every node off h's list, appending them to out when given.
    void Take(GContHole* h, std::vector<GContNode*>* out);
    // The nodes listed over all rings.
    std::size_t GetCount() const { return m_Used; }

    // A buffer the cuts keep from one to the next.
    std::vector<GContNode*> m_Scratch;

private:
    // Node -> its place in its ring's list; open addressing with linear
    // probing, removals shift the run behind them back (no tombstones).
    struct Slot {
        const GContNode* key;
        uint32_t pos;
    };
    std::size_t Home(const GContNode* n) const;
    // The slot holding n, or the empty slot where its probe ends.
    std::size_t Find(const GContNode* n) const;
    void Grow();
    void Erase(std::size_t i);
    std::vector<Slot> m_Slots;
    std::size_t m_Used = 0;
    unsigned m_Shift = 64;
};
