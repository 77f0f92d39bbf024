/*
 * Turns a mutex name into a lock file in the user's temporary folder and holds it through an
 * exclusive flock. Open has to succeed before Wait can. Release drops the lock but keeps the
 * descriptor for another Wait, while Close gives up both and also runs from the destructor and at
 * the start of Open.
 */
#include "platform/system/VtnNamedMutex.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "platform/system/VtnSafeName.h"
#include "platform/system/VtnTempFolder.h"

VtnNamedMutex::~VtnNamedMutex()
{
    Close();
}

std::string VtnNamedMutex::FileNameOf(const std::string& name)
{
    return "mutex-" + VtnSafeName(name) + ".lock";
}

bool VtnNamedMutex::Open(const std::string& name)
{
    Close();
    const std::string folder = VtnUserTempFolder();
    if (folder.empty())
        return false;
    const std::string path = folder + "/" + FileNameOf(name);
    do {
        m_Fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (m_Fd < 0 && errno == EINTR);
    return m_Fd >= 0;
}

bool VtnNamedMutex::Wait(long timeoutMs)
{
    if (m_Fd < 0)
        return false;
    // Repeated waits by the holder are not counted, so one Release frees the lock.
    if (m_Held)
        return true;
    // flock has no timed form: poll the non-blocking form in short sleeps.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (::flock(m_Fd, LOCK_EX | LOCK_NB) == 0) {
            m_Held = true;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        // Checked after the attempt, so a timeout of zero or less still tries once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

void VtnNamedMutex::Release()
{
    if (m_Fd >= 0 && m_Held)
        ::flock(m_Fd, LOCK_UN);
    m_Held = false;
}

void VtnNamedMutex::Close()
{
    Release();
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}
