#pragma once
// ReadWrite: the binary stream of every BinSave and BinRead. The owner of a
// medium supplies four callbacks; a transfer sets the buffer and the length
// and calls one of them. Values are little-endian and unpadded.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/runtime/VtnCoreApi.h"

class VtnString;

struct VTNCORE_API ReadWrite {
    // Read and write answer the number of bytes moved; the position callbacks
    // answer 0 on success.
    typedef long (*TransferFunc)(ReadWrite& stream);
    typedef long (*GetPosFunc)(ReadWrite& stream, int64_t& position);
    typedef long (*SetPosFunc)(ReadWrite& stream, int64_t position);

    void* m_Buffer;        // source of a write, destination of a read
    uint32_t m_Length;     // bytes asked for in the current transfer
    void* m_Owner;         // the medium: a FILE*, a MappedFile*, ...
    uint8_t m_WriteOff;    // while non-zero, write callbacks write nothing
    TransferFunc m_Read;
    TransferFunc m_Write;
    GetPosFunc m_GetPos;
    SetPosFunc m_SetPos;

    ReadWrite();
    ReadWrite(void* owner, TransferFunc read, TransferFunc write, GetPosFunc getPos, SetPosFunc setPos);

    // 0 when all n bytes moved, else 1; never raises.
    long WriteNext(const void* p, unsigned int n);
    long ReadNext(void* p, unsigned int n);
    // The raising forms, for bodies that fail as a whole: E_PrematureEOF
    // when not all n bytes move. Values travel as their bytes (the layouts
    // are little-endian, as is the machine).
    void WriteAll(const void* p, unsigned int n);
    void ReadAll(void* p, unsigned int n);
    template <class T>
    void WriteValue(T value)
    {
        WriteAll(&value, sizeof value);
    }
    template <class T>
    T ReadValue()
    {
        T value;
        ReadAll(&value, sizeof value);
        return value;
    }

    // Tagged strings: tag 0 empty (or null); narrow tags 1, 2, 3 and UTF-16
    // tags 4, 5, 6 with a length of 1, 2 or 4 bytes, then the characters.
    // 0 on success, 1 when a write fails or the length cannot be encoded.
    long WriteString(const char* text);
    long WriteString(const char16_t* text);
    // 0 with the string read (kind 0 empty, 1 narrow, 2 UTF-16; kind may be
    // null); 1 when the data ends first, the string then unchanged. An
    // unknown tag is consumed alone and answers 0 with nothing changed.
    long ReadString(VtnString& string, long* kind);

    // The callbacks of a C stream medium (owner FILE*); positions are byte
    // offsets from the start of the file.
    static long FileReadFunc(ReadWrite& stream);
    static long FileWriteFunc(ReadWrite& stream);
    static long FileGetPosFunc(ReadWrite& stream, int64_t& position);
    static long FileSetPosFunc(ReadWrite& stream, int64_t position);
    // A stream over an open C stream, with the four callbacks above.
    static ReadWrite OnFile(FILE* file);
};

// Values of the stream's layout (little-endian, unpadded) in a byte buffer,
// for formats read or written a block at a time.
template <class T>
T LoadLittleEndian(const void* bytes)
{
    static_assert(std::endian::native == std::endian::little, "the layouts are the machine's own");
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Stores value at bytes; returns the byte after it.
template <class T>
unsigned char* StoreLittleEndian(void* bytes, T value)
{
    static_assert(std::endian::native == std::endian::little, "the layouts are the machine's own");
    std::memcpy(bytes, &value, sizeof value);
    return static_cast<unsigned char*>(bytes) + sizeof value;
}
