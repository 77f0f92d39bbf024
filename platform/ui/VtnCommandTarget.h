#pragma once
// A table of command handlers and update handlers keyed by command id (or id
// ranges): what a frame, a view, a document or the application answers.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/VtnCmdUI.h"

class VtnCommandTarget {
public:
    explicit VtnCommandTarget(std::string name = {}) : m_name(std::move(name)) {}
    virtual ~VtnCommandTarget() = default;

    const std::string& Name() const { return m_name; }

    void OnCommand(int id, std::function<void()> handler);
    void OnCommandRange(int first, int last, std::function<void(int)> handler);
    void OnUpdate(int id, std::function<void(VtnCmdUI&)> handler);
    void OnUpdateRange(int first, int last, std::function<void(VtnCmdUI&)> handler);

    virtual bool HasCommand(int id) const;
    // The ids this target's own handlers take (each id of a range too).
    std::vector<int> CommandIds() const;
    bool HasUpdate(int id) const;
    // Runs the handler; false when this target has none for id.
    virtual bool RunCommand(int id);
    virtual bool RunUpdate(VtnCmdUI& ui);

private:
    struct Range {
        int first, last;
        std::function<void(int)> handler;
    };
    struct UpdateRange {
        int first, last;
        std::function<void(VtnCmdUI&)> handler;
    };
    std::string m_name;
    std::map<int, std::function<void()>> m_commands;
    std::vector<Range> m_ranges;
    std::map<int, std::function<void(VtnCmdUI&)>> m_updates;
    std::vector<UpdateRange> m_updateRanges;
};
