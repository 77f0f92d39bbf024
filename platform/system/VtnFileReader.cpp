#include "platform/system/VtnFileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Adopt(int fd, int& to, bool& regular, std::uint64_t& size)
{
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    to = fd;
    regular = S_ISREG(info.st_mode);
    size = regular && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    if (regular)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

}  // namespace

bool VtnFileReader::Open(const std::string& path)
{
    return Adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC), m_Fd, m_Regular, m_Size);
}

bool VtnFileReader::Open(FILE* stream)
{
    return stream && Adopt(::fcntl(::fileno(stream), F_DUPFD_CLOEXEC, 0), m_Fd, m_Regular, m_Size);
}

VtnFileReader::~VtnFileReader()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
}

long long VtnFileReader::ReadAt(std::uint64_t offset, char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::pread(m_Fd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -1;
    }
}

long long VtnFileReader::Read(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(m_Fd, buffer, size);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -1;
    }
}
