#pragma once
// A stream socket between processes of one user, in place of named kernel
// objects, shared memory and thread messages: the socket file lives in a
// private folder (the user's own, mode 0700, not a link), each side checks
// that the peer runs as the same user, and every message is a frame
// {uint32 type, uint32 length, length bytes} whose length is checked against
// a cap before anything is allocated. Paths are UTF-8.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class VtnLocalSocket {
public:
    VtnLocalSocket() = default;
    explicit VtnLocalSocket(int fd) : m_Fd(fd) {}
    ~VtnLocalSocket();
    VtnLocalSocket(const VtnLocalSocket&) = delete;
    VtnLocalSocket& operator=(const VtnLocalSocket&) = delete;
    VtnLocalSocket(VtnLocalSocket&& other) noexcept : m_Fd(other.m_Fd) { other.m_Fd = -1; }
    VtnLocalSocket& operator=(VtnLocalSocket&& other) noexcept;

    // "$XDG_RUNTIME_DIR/<name>" when that folder is usable, else
    // "<user temporary folder>/<name>"; created with mode 0700 and checked to
    // be a real folder of the user's alone. Empty when neither is usable.
    static std::string PrivateFolder(const std::string& name);

    // Binds and listens at path (a stale socket file is replaced; any other
    // file there makes it fail). The socket file gets mode 0600.
    bool Listen(const std::string& path);
    // The next connection whose peer runs as this user, waiting at most
    // timeoutMs (negative: for ever); an invalid socket on timeout. Peers of
    // other users are closed at once.
    VtnLocalSocket Accept(long timeoutMs);
    // Connects to a listening socket; false when nobody listens there or the
    // listener runs as another user.
    bool Connect(const std::string& path);

    bool IsValid() const { return m_Fd >= 0; }
    int GetFd() const { return m_Fd; }
    void Close();
    // Ends both directions, so that a thread blocked on the socket returns.
    void Shutdown();

    // Process id of the peer (from the kernel, not from any message); 0 when
    // unknown.
    pid_t PeerProcessId() const;

    // Sends one frame whole; false when the peer has gone.
    bool SendFrame(uint32_t type, const void* bytes, size_t length);
    enum Receive { Received = 0, TimedOut = 1, Closed = 2, TooLong = 3 };
    // Waits at most timeoutMs (negative: for ever) for the start of a frame,
    // then reads it whole. A length above cap is refused before allocation
    // (TooLong, the connection is then unusable).
    Receive ReceiveFrame(uint32_t& type, std::vector<char>& bytes, size_t cap, long timeoutMs);

private:
    int m_Fd = -1;
};

// Starts the program at an absolute path with these arguments (argv[0]
// first), its current folder set to folder and its standard streams on
// /dev/null; the process id, or -1 (the reason in error).
pid_t VtnSpawnProcess(const std::string& program, const std::vector<std::string>& argv, const std::string& folder,
                      std::string* error = nullptr);
// Whether the process still runs (a child that ended is reaped here, its
// exit code in *exitCode when given).
bool VtnProcessRuns(pid_t pid, int* exitCode = nullptr);
