#pragma once
// DxfOutput: the small DXF writer of polylines and points. It writes the
// comment block and an ENTITIES section; DxfEnd (or the destructor, so that
// a writer interrupted by an exception still leaves a terminated file) ends
// the section and the file. Lines end with CR LF.
#include <cstdio>

#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
class VtnString;

class VTNCORE_API DxfOutput {
public:
    // Raises E_ImpossibleToOpenFile when the file cannot be created.
    explicit DxfOutput(const VtnString& file);
    ~DxfOutput();
    DxfOutput(const DxfOutput&) = delete;
    DxfOutput& operator=(const DxfOutput&) = delete;

    void DxfPolyline();
    void DxfVertex(const GPointDouble& p);
    void DxfSeqEnd();
    void DxfPoint(double x, double y, double z);
    // flag non-zero: the layer of the entities; 0: the second layer. At most
    // 49 characters are kept.
    void DxfLayer(const char* name, long flag);
    void DxfEnd();

private:
    void Put(const char* text);

    FILE* m_File;
    char m_Layer[50];
    char m_Layer2[50];
};
