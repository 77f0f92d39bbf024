/*
 * Maps command ids to handlers and runs or updates them for a child window. Single ids go into a
 * map and id ranges into a list; Has, Run and Update all resolve an id through Find, so they agree
 * on which entry serves it. An entry whose handler is empty counts as unknown to these three, even
 * when it has an update handler.
 */
#include "app/shell/CommandTable.h"

#include <algorithm>

#include "platform/ui/VtnCmdUI.h"

CommandTable& CommandTable::Instance()
{
    // Built on the first call, so CommandRegistration objects at file scope can register during
    // static initialization, whatever the order of their sources.
    static CommandTable table;
    return table;
}

void CommandTable::Register(int id, Handler handler, UpdateHandler update)
{
    m_entries[id] = Entry{std::move(handler), std::move(update)};
}

void CommandTable::Register(int id, std::function<void(WndChild&)> handler, UpdateHandler update)
{
    // The wrapper drops the id, so both overloads store one handler type.
    Register(
        id, Handler([h = std::move(handler)](WndChild& child, int) { h(child); }), std::move(update));
}

void CommandTable::RegisterRange(int first, int last, Handler handler, UpdateHandler update)
{
    m_ranges.push_back({first, last, Entry{std::move(handler), std::move(update)}});
}

void CommandTable::Unregister(int id) { m_entries.erase(id); }

const CommandTable::Entry* CommandTable::Find(int id) const
{
    // An entry for id 5 hides a range 1 to 9 for that id until Unregister removes it.
    auto it = m_entries.find(id);
    if (it != m_entries.end())
        return &it->second;
    // The latest range registered for the id wins, as for single ids.
    for (auto r = m_ranges.rbegin(); r != m_ranges.rend(); ++r)
        if (id >= r->first && id <= r->last)
            return &r->entry;
    return nullptr;
}

bool CommandTable::Has(int id) const
{
    const Entry* e = Find(id);
    return e && e->handler;
}

bool CommandTable::Run(WndChild& child, int id) const
{
    const Entry* e = Find(id);
    if (!e || !e->handler)
        return false;
    // A copy: the handler may register or unregister commands.
    Handler h = e->handler;
    h(child, id);
    return true;
}

bool CommandTable::Update(WndChild& child, VtnCmdUI& ui) const
{
    const Entry* e = Find(ui.Id());
    if (!e || !e->handler)
        return false;
    if (e->update) {
        // Copied for the same reason as in Run: replacing the entry would destroy the function
        // while it runs.
        UpdateHandler u = e->update;
        u(child, ui);
    } else
        ui.Enable(true);
    return true;
}

std::vector<int> CommandTable::Ids() const
{
    std::vector<int> ids;
    for (const auto& [id, entry] : m_entries)
        if (entry.handler)
            ids.push_back(id);
    for (const RangeEntry& r : m_ranges)
        if (r.entry.handler)
            for (int id = r.first; id <= r.last; ++id)
                ids.push_back(id);
    // Ranges may overlap each other or single ids, and unique removes just adjacent duplicates, so
    // the sort must come first: 1 to 3 and 2 to 4 give 1, 2, 3, 4.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}
