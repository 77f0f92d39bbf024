#pragma once
// System-wide mutex known by name, in place of a named Windows mutex: a lock
// file in the caller's private temporary folder held with flock. The kernel
// drops the lock when its holder dies, and every object opens its own
// descriptor, so two objects of one name exclude each other between threads
// as well as between processes. Not re-entrant.
#include <string>

class VtnNamedMutex {
public:
    VtnNamedMutex() = default;
    ~VtnNamedMutex();
    VtnNamedMutex(const VtnNamedMutex&) = delete;
    VtnNamedMutex& operator=(const VtnNamedMutex&) = delete;

    // Creates or opens the mutex of this name (any bytes: the name never
    // reaches a path as given). False when no private folder is usable.
    bool Open(const std::string& name);
    // Waits at most timeoutMs milliseconds; true when the mutex is held.
    bool Wait(long timeoutMs);
    void Release();
    void Close();

    // The lock file a name maps to: "mutex-" and the name with every byte
    // other than a letter, digit, "_" or "-" written as "%XX", then ".lock".
    static std::string FileNameOf(const std::string& name);

private:
    int m_Fd = -1;
    bool m_Held = false;
};
