/*
 * Keeps hook records and their tables in step: a record enters its table on construction and
 * leaves it on destruction, and the walk deletes a record that throws, so records must come from
 * new.
 */
#include "scene/document/CommandKey.h"

CommandKey::CommandKey(unsigned int key, Callback callback, void* data, TableSimpleOf<CommandKey>* table)
    : m_Key(key), m_X(0), m_Y(0), m_Callback(callback), m_Data(data), m_Table(table)
{
    if (table)
        table->RecordNewElm_I(this);
}

CommandKey::~CommandKey()
{
    if (m_Table)
        m_Table->RemoveElm(this, 1);
}

void CommandKey::RunAll(TableSimpleOf<CommandKey>& table)
{
    for (unsigned long i = 0; i < table.m_Count;) {
        CommandKey* key = table.GetAt(i);
        try {
            if (key->m_Callback)
                key->m_Callback(key);
            ++i;
        } catch (...) {
            // The failing hook goes; the next one now stands at i.
            if (table.GetAt(i) == key)
                table.RemoveElm(i, 1);
            // Stops the destructor from removing the record a second time.
            key->m_Table = nullptr;
            try {
                delete key;
            } catch (...) {
            }
        }
    }
}
