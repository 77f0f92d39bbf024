#include "platform/system/VtnMemoryMapping.h"

#include "platform/system/VtnSafeName.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ViewRecord {
    std::size_t size;
    long holders;
};

// Book-keeping of the mapped views and of the names this process created.
struct Registry {
    std::mutex lock;
    std::map<void*, ViewRecord> views;
    std::map<int, std::string> created;
};

// Never destroyed: an object that unmaps its view from a static destructor
// must still find the registry. Names still held by their creator at exit
// go with the process, as a system mapping goes with its last handle.
Registry& TheRegistry()
{
    static Registry* registry = [] {
        Registry* r = new Registry;
        std::atexit([] {
            Registry& live = TheRegistry();
            std::lock_guard<std::mutex> guard(live.lock);
            for (const auto& entry : live.created)
                ::shm_unlink(entry.second.c_str());
            live.created.clear();
        });
        return r;
    }();
    return *registry;
}

// Grows the object to size bytes, never shrinks it: an opener asking for a
// larger block than its creator must not cut the creator's view short. The
// lock keeps two growers from interleaving their checks.
bool GrowTo(int fd, uint32_t size)
{
    if (::flock(fd, LOCK_EX) != 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && st.st_size < static_cast<off_t>(size))
        ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::flock(fd, LOCK_UN);
    return ok;
}

uint64_t Fnv1a(const char* text)
{
    uint64_t h = 14695981039346656037ull;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        h ^= *p;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

std::string VtnMemoryMapping::ObjectNameOf(const char* name)
{
    static const char digits[] = "0123456789ABCDEF";
    // Well below NAME_MAX (255), which the object's file under /dev/shm obeys.
    constexpr std::size_t kLongest = 200;
    std::string object = "/vtn-" + std::to_string(::getuid()) + "-" + VtnSafeName(name ? name : "");
    if (object.size() > kLongest) {
        std::string digest;
        for (uint64_t h = Fnv1a(name), i = 0; i < 16; ++i, h >>= 4)
            digest += digits[h & 15];
        object.resize(kLongest - digest.size() - 1);
        object += '~';
        object += digest;
    }
    return object;
}

bool VtnMemoryMapping::Open(const char* name, uint32_t size, int& handle, void*& view)
{
    handle = NoHandle;
    view = nullptr;
    if (size == 0)
        return false;

    int fd = NoHandle;
    bool created = false;
    std::string object;
    if (name && *name) {
        object = ObjectNameOf(name);
        do {
            fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) {
            do {
                fd = ::shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0600);
            } while (fd < 0 && errno == EINTR);
        }
        if (fd < 0)
            return false;
        if (!GrowTo(fd, size)) {
            if (created)
                ::shm_unlink(object.c_str());
            ::close(fd);
            return false;
        }
    }

    void* bytes = (fd == NoHandle)
                      ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)
                      : ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (bytes == MAP_FAILED) {
        if (fd != NoHandle) {
            if (created)
                ::shm_unlink(object.c_str());
            ::close(fd);
        }
        return false;
    }

    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.views[bytes] = ViewRecord{size, 1};
    if (created)
        registry.created[fd] = object;
    handle = fd;
    view = bytes;
    return true;
}

void VtnMemoryMapping::RetainView(void* view)
{
    if (!view)
        return;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.views.find(view);
    if (it != registry.views.end())
        ++it->second.holders;
}

void VtnMemoryMapping::ReleaseView(void* view)
{
    if (!view)
        return;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto it = registry.views.find(view);
    if (it == registry.views.end())
        return;
    if (--it->second.holders > 0)
        return;
    ::munmap(view, it->second.size);
    registry.views.erase(it);
}

void VtnMemoryMapping::Close(int handle)
{
    if (handle < 0)
        return;
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto it = registry.created.find(handle);
        if (it != registry.created.end()) {
            ::shm_unlink(it->second.c_str());
            registry.created.erase(it);
        }
    }
    ::close(handle);
}
