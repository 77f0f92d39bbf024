#include "platform/system/VtnFileView.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/VtnMemoryAdvice.h"

bool VtnFileView::Open(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    // Only regular files: a device or a pipe has no size to map.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    m_Size = static_cast<std::size_t>(info.st_size);
    if (m_Size == 0) {
        ::close(fd);
        m_Data = "";
        return true;
    }
    void* p = ::mmap(nullptr, m_Size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) {
        m_Size = 0;
        return false;
    }
    VtnAdviseSequential(p, m_Size);
    m_Mapping = p;
    m_Data = static_cast<const char*>(p);
    return true;
}

VtnFileView::~VtnFileView()
{
    if (m_Mapping)
        ::munmap(m_Mapping, m_Size);
}
