#pragma once
// UndoScope: a command's changes as one undo step. The mark is taken when the
// scope opens; everything recorded until it closes, normally or through an
// exception, is folded into the first record, so one Undo takes the whole
// command back. A scope holding a single record folds nothing, which is what
// a command inserting exactly one component needs. A batch of more than 20
// components detaches the document's tree window until the scope closes and
// rebuilds it once then, instead of once per component.
#include "scene/VtnDCompApi.h"

class DCompTree;
class VtnWndTree;

class VTNDCOMP_API UndoScope {
public:
    explicit UndoScope(DCompTree& doc);
    ~UndoScope();
    UndoScope(const UndoScope&) = delete;
    UndoScope& operator=(const UndoScope&) = delete;

    // Detaches the tree window when count is above 20 (once per scope).
    void LargeBatch(unsigned long count);
    // Folds now and re-attaches a detached tree; the end does nothing more.
    void Close();
    unsigned int Mark() const { return m_Mark; }

    enum { LargeBatchSize = 20 };

private:
    DCompTree& m_Doc;
    unsigned int m_Mark;
    VtnWndTree* m_Detached;
    bool m_Closed;
};
