#include "platform/ui/VtnCommandTarget.h"

void VtnCommandTarget::OnCommand(int id, std::function<void()> handler) { m_commands[id] = std::move(handler); }

void VtnCommandTarget::OnCommandRange(int first, int last, std::function<void(int)> handler)
{
    m_ranges.push_back({first, last, std::move(handler)});
}

void VtnCommandTarget::OnUpdate(int id, std::function<void(VtnCmdUI&)> handler) { m_updates[id] = std::move(handler); }

void VtnCommandTarget::OnUpdateRange(int first, int last, std::function<void(VtnCmdUI&)> handler)
{
    m_updateRanges.push_back({first, last, std::move(handler)});
}

bool VtnCommandTarget::HasCommand(int id) const
{
    if (m_commands.count(id))
        return true;
    for (const Range& r : m_ranges)
        if (id >= r.first && id <= r.last)
            return true;
    return false;
}

bool VtnCommandTarget::HasUpdate(int id) const
{
    if (m_updates.count(id))
        return true;
    for (const UpdateRange& r : m_updateRanges)
        if (id >= r.first && id <= r.last)
            return true;
    return false;
}

bool VtnCommandTarget::RunCommand(int id)
{
    auto it = m_commands.find(id);
    if (it != m_commands.end()) {
        it->second();
        return true;
    }
    for (const Range& r : m_ranges)
        if (id >= r.first && id <= r.last) {
            r.handler(id);
            return true;
        }
    return false;
}

bool VtnCommandTarget::RunUpdate(VtnCmdUI& ui)
{
    auto it = m_updates.find(ui.Id());
    if (it != m_updates.end()) {
        it->second(ui);
        return true;
    }
    for (const UpdateRange& r : m_updateRanges)
        if (ui.Id() >= r.first && ui.Id() <= r.last) {
            r.handler(ui);
            return true;
        }
    return false;
}

std::vector<int> VtnCommandTarget::CommandIds() const
{
    std::vector<int> ids;
    for (const auto& c : m_commands)
        ids.push_back(c.first);
    for (const Range& r : m_ranges)
        for (int id = r.first; id <= r.last; ++id)
            ids.push_back(id);
    return ids;
}
