#pragma once
// A whole file mapped for reading, in place of reading it into memory: the
// pages of the page cache are used as they are, which costs far less than
// filling fresh memory with a copy.
#include <cstddef>
#include <string>

class VtnFileView {
public:
    // Maps the file (UTF-8 path) read-only; false when it cannot be opened
    // or mapped (an empty file maps to an empty view and succeeds).
    bool Open(const std::string& path);
    VtnFileView() = default;
    VtnFileView(const VtnFileView&) = delete;
    VtnFileView& operator=(const VtnFileView&) = delete;
    ~VtnFileView();

    const char* Data() const { return m_Data; }
    std::size_t Size() const { return m_Size; }

private:
    const char* m_Data = nullptr;
    std::size_t m_Size = 0;
    void* m_Mapping = nullptr;
};
