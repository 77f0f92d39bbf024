#pragma once
// DlgPointBloc: one block of the measurement panel: a "+"/"-" button, a
// title line and a detail text shown while the block is expanded. Blocks
// form a chain in creation order; deleting one deletes the blocks after
// it. Control ids follow on from the previous block's highest id (10000 for
// the first); the detail edit always takes the block's highest id.
// Subclasses add their controls to the detail area and keep the expansion
// in their settings section.
#include <string>
#include <vector>

#include "scene/VtnDCompApi.h"

class DlgPoint;
class DlgPointSurface;
class DlgPointTxt;

class VTNDCOMP_API DlgPointBloc {
public:
    virtual ~DlgPointBloc();
    DlgPointBloc(const DlgPointBloc&) = delete;
    DlgPointBloc& operator=(const DlgPointBloc&) = delete;

    // 1 when the command belonged to this block or a later one.
    virtual int OnCommand(int id, int code);
    // 0 toggles, 1 collapses, 2 expands; later blocks move with the change.
    virtual void Expand(int mode);
    // Moves this block and every later one vertically, never overlapping.
    virtual void Move(int dy);
    virtual int GetBottom();
    virtual int GetLastId();
    // Places the controls again for the panel's width, then the next block's.
    virtual void Relayout();
    // Where the detail area begins (x, y).
    virtual void GetDetailOrigin(int* xy);

    DlgPointBloc* m_Prev = nullptr;
    DlgPointBloc* m_Next = nullptr;  // owned
    int m_ButtonId = 0, m_TitleId = 0, m_DetailId = 0;

protected:
    // Appends the block to the owner's panel and makes its button and title.
    DlgPointBloc(DlgPoint* owner, const std::u16string& title, const std::u16string& detail);
    // Subclasses call it after making their own controls (NextId): the
    // detail edit, the placement, and the stored expansion (2 expands).
    void Finish(int expand);
    int NextId() { return ++m_LastId; }
    // The subclass controls: shown with the detail, saved expansion.
    virtual void ShowExtras(bool show);
    virtual void SaveExpand(int mode);
    DlgPointSurface& Surface();
    DlgPointTxt& Panel();
    int FittedHeight(const std::u16string& text, int width);

    DlgPoint* m_Owner;
    std::vector<int> m_Extras;  // subclass control ids
    std::u16string m_Title, m_Detail;

private:
    void Place();
    int m_LastId;
};
