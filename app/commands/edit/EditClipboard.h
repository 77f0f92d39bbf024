#pragma once
// EditClipboard: the copy list and the cut list shared by all document
// windows (at most one of them is filled at a time). An entry names its
// component by the document window's serial and the component's
// identifier, never by address: by the time of a paste the document may
// have closed or the component may have been freed (recycle bin emptied,
// undo history dropped), and such entries are simply skipped.
#include <cstdint>
#include <vector>

class DComp;
class WndChild;

class EditClipboard {
public:
    struct Entry {
        uint64_t frame;  // WndChild::Serial()
        uint64_t id;     // DComp::m_Id
    };

    static EditClipboard& Instance();

    // Empties both lists and fills one with the frame's selection, in order.
    void Copy(WndChild& frame);
    void Cut(WndChild& frame);
    void Clear();

    const std::vector<Entry>& CopyList() const { return m_Copy; }
    const std::vector<Entry>& CutList() const { return m_Cut; }
    // Exactly one list holds entries.
    bool HasOneList() const { return m_Copy.empty() != m_Cut.empty(); }

    // The entry's component among the documents still open; null when the
    // document closed or the component is gone. frame receives its window.
    static DComp* Resolve(const Entry& entry, WndChild** frame = nullptr);

private:
    void Fill(WndChild& frame, std::vector<Entry>& list);

    std::vector<Entry> m_Copy;
    std::vector<Entry> m_Cut;
};
