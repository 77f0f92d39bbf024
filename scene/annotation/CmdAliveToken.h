#pragma once
// CmdAliveToken: whether a command still exists. A handler that runs a nested
// pick, progress pump or modal loop takes a token before it and checks it
// after: any handler, hook or StopCommand run inside the loop may have ended
// the command, and the object must not be touched again then.
#include <memory>

class CmdAliveToken {
public:
    CmdAliveToken() = default;
    explicit CmdAliveToken(std::shared_ptr<const bool> flag) : m_Flag(std::move(flag)) {}
    bool Alive() const { return m_Flag && *m_Flag; }
    explicit operator bool() const { return Alive(); }

private:
    std::shared_ptr<const bool> m_Flag;
};
