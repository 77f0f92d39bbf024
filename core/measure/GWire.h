#pragma once
// GWire: a polyline that came from a CAD wire: the polyline with the
// model's material block and a 32-bit word, both only carried along. Its
// external form is the version byte 1, the magic float 123456.0, the
// material block, the word and the polyline's own record; its entity chunk
// has type 56. GetCopy is the polyline's (a plain GMultiLine).
#include <cstdint>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API GWire : public GMultiLine {
    VTN_BLOCKPOOL_CLASS(GWire)

public:
    enum { ChunkType = 56, BodyVersion = 1 };

    GWire() = default;
    GWire(const GWire& other);
    GWire& operator=(const GWire&) = delete;
    ~GWire() override;

    long BinSave(ReadWrite& stream, Thermometer* progress, char* error) override;
    long BinRead(ReadWrite& stream, Thermometer* progress, char* error) override;
    // 0, or 1 with the text in error (without error the exception passes on).
    long SaveInExternalFile(ReadWrite& stream, Thermometer* progress, char* error);
    long LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error);

    // As GSurf::GetMatDef: size 0 the block, else a new one with length 0.
    uint32_t* GetMatDef(unsigned int size);

    uint32_t* m_MatDef = nullptr;  // C heap, owned
    int32_t m_Word = 0;
};
