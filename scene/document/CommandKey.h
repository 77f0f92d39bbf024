#pragma once
// CommandKey: a keyed callback record. The document keeps tables of them:
// the hooks the views run on keys, mouse events and drawing, and the hooks
// run before each undo and each redo.
#include <cstdint>

#include "core/runtime/TableSimple.h"
#include "scene/VtnDCompApi.h"

struct VTNDCOMP_API CommandKey {
    typedef void (*Callback)(CommandKey* key);

    // Appends itself to table when one is given.
    CommandKey(unsigned int key, Callback callback, void* data, TableSimpleOf<CommandKey>* table);
    // Leaves its table.
    ~CommandKey();
    CommandKey(const CommandKey&) = delete;
    CommandKey& operator=(const CommandKey&) = delete;

    // Calls every hook of the table in order with its record; a hook that
    // throws is deleted (it leaves the table) and the walk goes on.
    static void RunAll(TableSimpleOf<CommandKey>& table);

    uint32_t m_Key;      // key code; mouse key-state flags; 1 drawn at rest
    int32_t m_X;
    int32_t m_Y;
    Callback m_Callback;
    void* m_Data;
    TableSimpleOf<CommandKey>* m_Table;
};
