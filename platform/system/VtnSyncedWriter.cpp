/*
 * Write loops until all bytes are taken and calls StartWriteBack whenever at least Step bytes lie
 * beyond m_Started. The marks keep the order m_Waited <= m_Started <= m_Written. A failed write is
 * final through m_Ok, whereas a refused hint only ends the hints.
 */
#include "platform/system/VtnSyncedWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

VtnSyncedWriter::VtnSyncedWriter(std::FILE* stream) : m_Fd(stream ? ::fileno(stream) : -1)
{
    m_Ok = m_Fd >= 0;
}

bool VtnSyncedWriter::Write(const char* data, std::size_t n)
{
    while (m_Ok && n > 0) {
        const ssize_t done = ::write(m_Fd, data, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            m_Ok = false;
            break;
        }
        if (done == 0) {
            m_Ok = false;
            break;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
        m_Written += static_cast<uint64_t>(done);
        if (m_Written - m_Started >= Step)
            StartWriteBack();
    }
    return m_Ok;
}

void VtnSyncedWriter::StartWriteBack()
{
    if (!m_Hints)
        return;
    // Only requests: a refusal (a pipe, a file system without them) leaves
    // the work to the final sync.
    const auto range = [this](uint64_t from, uint64_t to, unsigned flags) {
        if (to > from && ::sync_file_range(m_Fd, static_cast<off64_t>(from), static_cast<off64_t>(to - from), flags) != 0)
            m_Hints = false;
    };
    // If calls come at 32 and 64 MiB, the first requests 0-32 and waits for nothing; the second
    // requests 32-64 and waits for 0-32.
    range(m_Started, m_Written, SYNC_FILE_RANGE_WRITE);
    range(m_Waited, m_Started, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    m_Waited = m_Started;
    m_Started = m_Written;
}
