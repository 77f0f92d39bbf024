#pragma once
// A file opened for reading by plain reads into the caller's buffer. Unlike
// a mapping, a file that another process shortens while it is read only
// makes a read come back short; it never stops the program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class VtnFileReader {
public:
    VtnFileReader() = default;
    VtnFileReader(const VtnFileReader&) = delete;
    VtnFileReader& operator=(const VtnFileReader&) = delete;
    ~VtnFileReader();

    // Opens the file (UTF-8 path) read-only; false when it cannot be opened.
    bool Open(const std::string& path);
    // Reads the file behind an open stream through a duplicate of its
    // descriptor, which shares the stream's file offset: use ReadAt only,
    // which leaves that offset alone (Read moves it). False when the
    // descriptor cannot be duplicated.
    bool Open(FILE* stream);
    // A regular file, whose size is known; false for a pipe or a device.
    bool IsRegular() const { return m_Regular; }
    // The size when the file was opened (0 when it is not regular).
    std::uint64_t Size() const { return m_Size; }
    // Up to size bytes from offset (regular files); the count read, 0 at
    // the end of the file, -1 on a read error.
    long long ReadAt(std::uint64_t offset, char* buffer, std::size_t size);
    // Up to size bytes from where the last Read stopped (any file).
    long long Read(char* buffer, std::size_t size);

private:
    int m_Fd = -1;
    bool m_Regular = false;
    std::uint64_t m_Size = 0;
};
