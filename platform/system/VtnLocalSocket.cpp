#include "platform/system/VtnLocalSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/VtnTempFolder.h"

extern char** environ;

namespace {

bool PrivateDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

bool PeerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

// Waits for the descriptor to become readable; 1 ready, 0 timed out, -1 error.
int WaitReadable(int fd, long timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs < 0 ? -1 : int(timeoutMs));
        if (r < 0 && errno == EINTR)
            continue;
        return r < 0 ? -1 : (r == 0 ? 0 : 1);
    }
}

bool ReadAll(int fd, void* bytes, size_t n)
{
    char* p = static_cast<char*>(bytes);
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool WriteAll(int fd, const void* bytes, size_t n)
{
    const char* p = static_cast<const char*>(bytes);
    while (n > 0) {
        const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

}  // namespace

VtnLocalSocket::~VtnLocalSocket()
{
    Close();
}

VtnLocalSocket& VtnLocalSocket::operator=(VtnLocalSocket&& other) noexcept
{
    if (this != &other) {
        Close();
        m_Fd = other.m_Fd;
        other.m_Fd = -1;
    }
    return *this;
}

std::string VtnLocalSocket::PrivateFolder(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::string();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        struct stat st;
        // The runtime folder must be the user's own as well.
        if (::lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 022) == 0) {
            const std::string folder = std::string(runtime) + "/" + name;
            if (PrivateDirectory(folder))
                return folder;
        }
    }
    const std::string temp = VtnUserTempFolder();
    if (temp.empty())
        return std::string();
    const std::string folder = temp + "/" + name;
    return PrivateDirectory(folder) ? folder : std::string();
}

bool VtnLocalSocket::Listen(const std::string& path)
{
    Close();
    sockaddr_un address;
    if (!FillAddress(path, address))
        return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
            return false;
        ::unlink(path.c_str());
    }
    m_Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Fd < 0)
        return false;
    const mode_t old = ::umask(077);
    const bool bound = ::bind(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::umask(old);
    if (!bound || ::chmod(path.c_str(), 0600) != 0 || ::listen(m_Fd, 16) != 0) {
        Close();
        return false;
    }
    return true;
}

VtnLocalSocket VtnLocalSocket::Accept(long timeoutMs)
{
    while (m_Fd >= 0) {
        if (WaitReadable(m_Fd, timeoutMs) != 1)
            return VtnLocalSocket();
        const int fd = ::accept4(m_Fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return VtnLocalSocket();
        }
        if (PeerIsSameUser(fd))
            return VtnLocalSocket(fd);
        ::close(fd);
    }
    return VtnLocalSocket();
}

bool VtnLocalSocket::Connect(const std::string& path)
{
    Close();
    sockaddr_un address;
    if (!FillAddress(path, address))
        return false;
    m_Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Fd < 0)
        return false;
    int r;
    do
        r = ::connect(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    while (r != 0 && errno == EINTR);
    if (r != 0 || !PeerIsSameUser(m_Fd)) {
        Close();
        return false;
    }
    return true;
}

void VtnLocalSocket::Close()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}

void VtnLocalSocket::Shutdown()
{
    if (m_Fd >= 0)
        ::shutdown(m_Fd, SHUT_RDWR);
}

pid_t VtnLocalSocket::PeerProcessId() const
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (m_Fd < 0 || ::getsockopt(m_Fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return 0;
    return cred.pid;
}

bool VtnLocalSocket::SendFrame(uint32_t type, const void* bytes, size_t length)
{
    if (m_Fd < 0 || length > 0xffffffffu)
        return false;
    uint32_t head[2] = {type, uint32_t(length)};
    return WriteAll(m_Fd, head, sizeof head) && (length == 0 || WriteAll(m_Fd, bytes, length));
}

VtnLocalSocket::Receive VtnLocalSocket::ReceiveFrame(uint32_t& type, std::vector<char>& bytes, size_t cap,
                                                     long timeoutMs)
{
    if (m_Fd < 0)
        return Closed;
    const int ready = WaitReadable(m_Fd, timeoutMs);
    if (ready == 0)
        return TimedOut;
    uint32_t head[2];
    if (ready < 0 || !ReadAll(m_Fd, head, sizeof head))
        return Closed;
    if (head[1] > cap)
        return TooLong;
    bytes.resize(head[1]);
    if (head[1] > 0 && !ReadAll(m_Fd, bytes.data(), head[1]))
        return Closed;
    type = head[0];
    return Received;
}

pid_t VtnSpawnProcess(const std::string& program, const std::vector<std::string>& argv, const std::string& folder,
                      std::string* error)
{
    if (program.empty() || program[0] != '/') {
        if (error)
            *error = "not an absolute path: " + program;
        return -1;
    }
    // The child changes folder itself, so the caller's folder never moves
    // (other threads may be resolving relative paths meanwhile).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // A program started this way outlives its caller's output: it must not
    // hold the caller's pipes open.
    for (int fd = 0; fd < 3; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int r = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (r != 0) {
        if (error)
            *error = std::strerror(r);
        return -1;
    }
    return pid;
}

bool VtnProcessRuns(pid_t pid, int* exitCode)
{
    if (pid <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
        if (exitCode)
            *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    if (r == 0)
        return true;
    // Not our child: ask the kernel whether it exists.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}
