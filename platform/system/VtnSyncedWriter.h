#pragma once
// VtnSyncedWriter: a long file written straight to its descriptor, its
// write-back to the device started as it goes. Every Step bytes written
// are handed to the device at once, and the step before is waited for, so
// that the dirty memory stays bounded and the final sync (which alone makes
// the data durable) finds little left to do. Not for a descriptor shared
// with a buffered stream that still holds data.
#include <cstddef>
#include <cstdint>
#include <cstdio>

class VtnSyncedWriter {
public:
    static constexpr uint64_t Step = 32ull << 20;

    explicit VtnSyncedWriter(int fd) : m_Fd(fd) {}
    // The descriptor of a stream whose buffer is not used meanwhile.
    explicit VtnSyncedWriter(std::FILE* stream);

    // Writes every byte (short writes and interruptions resumed); false
    // once any write failed, and every later call is then refused.
    bool Write(const char* data, std::size_t n);
    bool Ok() const { return m_Ok; }
    uint64_t Written() const { return m_Written; }

private:
    void StartWriteBack();

    int m_Fd;
    uint64_t m_Written = 0;
    uint64_t m_Started = 0;  // write-back requested up to here
    uint64_t m_Waited = 0;   // and waited for up to here
    bool m_Ok = true;
    bool m_Hints = true;     // false once the file refuses the requests
};
