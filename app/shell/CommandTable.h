#pragma once
// The program's command table: the handlers of the child frame's commands,
// keyed by command id. The file and menu commands live in folders above the
// shell, so they hand their handler and update handler to this table (once,
// when the program starts); the child frame (WndChild) looks a command up
// here after applying its command rules. An id without an entry is not
// handled, so its menu item and buttons are disabled.
#include <functional>
#include <map>
#include <vector>

class VtnCmdUI;
class WndChild;

class CommandTable {
public:
    using Handler = std::function<void(WndChild& child, int id)>;
    using UpdateHandler = std::function<void(WndChild& child, VtnCmdUI& ui)>;

    // The one table of the process.
    static CommandTable& Instance();

    // A later registration of the same id replaces the earlier one. Without
    // an update handler the command is enabled whenever a document is open.
    void Register(int id, Handler handler, UpdateHandler update = {});
    void Register(int id, std::function<void(WndChild&)> handler, UpdateHandler update = {});
    // One handler for the ids first to last; single ids win over ranges.
    void RegisterRange(int first, int last, Handler handler, UpdateHandler update = {});
    void Unregister(int id);

    bool Has(int id) const;
    // Every id with a handler (each id of a range too), ascending.
    std::vector<int> Ids() const;
    // Runs the handler; false when the table has none for id.
    bool Run(WndChild& child, int id) const;
    // Runs the update handler; false when the table does not know the id.
    // A known id without update handler is enabled.
    bool Update(WndChild& child, VtnCmdUI& ui) const;

private:
    struct Entry {
        Handler handler;
        UpdateHandler update;
    };
    struct RangeEntry {
        int first, last;
        Entry entry;
    };
    const Entry* Find(int id) const;

    std::map<int, Entry> m_entries;
    std::vector<RangeEntry> m_ranges;
};

// Registers a command from a file-scope object of the command's source:
//   static CommandRegistration reg(32812, &OnMeshReduction, &OnUpdateMeshReduction);
struct CommandRegistration {
    CommandRegistration(int id, CommandTable::Handler handler, CommandTable::UpdateHandler update = {})
    {
        CommandTable::Instance().Register(id, std::move(handler), std::move(update));
    }
    CommandRegistration(int id, std::function<void(WndChild&)> handler, CommandTable::UpdateHandler update = {})
    {
        CommandTable::Instance().Register(id, std::move(handler), std::move(update));
    }
};
