#pragma once
// The camera-data library of the VIVID digitisers: reads their camera files
// into grids of points, colour images and polygon models. No such library
// exists on this platform: the installed library reports every reading as
// failed with ErrorUnavailable, unless a replacement that delivers the same
// records has been installed.
#include <cstdint>

// The five settings of a reading or a model building.
struct VividSettings {
    int32_t value[5];
};

// width x height cells of x, y, z doubles, row after row.
struct VividGrid {
    int32_t width;
    int32_t height;
    const double* cells;
};

// One entry per polygon corner; only the vertex index is read.
struct VividVertexEntry {
    int32_t index;
    int32_t unused[3];
};

struct VividPolygon {
    const VividVertexEntry* entries;
    int32_t count;
};

struct VividVertex {
    float x, y, z;
    int32_t unused;
};

// kind 0 is a polygon mesh; any other kind gives no mesh.
struct VividMeshData {
    int32_t kind;
    int32_t polygonCount;
    const VividPolygon* polygons;
    VividVertex* vertices;
    int32_t vertexCount;
};

// Two positions (floats 3 to 5 and 6 to 8) and one direction (14 to 16).
struct VividAuxRecord {
    float value[22];
};

struct VividModel {
    VividMeshData* mesh;
    VividAuxRecord* aux;
    int32_t auxCount;
};

// A scan's place in the common frame: p' = R (p - t), d' = R d.
struct VividScanTransform {
    float t[3];
    float r[9];  // row after row
};

class VtnVividLibrary {
public:
    enum {
        ErrorNone = 0,
        // The library is not present on this platform.
        ErrorUnavailable = 1,
        // The single-scan reading met a file of several scans.
        ErrorSeveralScans = 2,
        // The scan-by-scan reading met a file of a single scan.
        ErrorSingleScan = 3
    };

    virtual ~VtnVividLibrary() = default;

    // The grid of the file and, when it has one, its colour image (4 bytes
    // a cell: unused, blue, green, red). false on failure.
    virtual bool ReadGrid(const char* path, const VividSettings& settings, VividGrid*& grid,
                          const uint8_t*& colour) = 0;
    virtual void ReleaseGrid(VividGrid* grid, const uint8_t* colour) = 0;
    // The data of a single-scan file, or null.
    virtual void* ReadSingleScan(const char* path) = 0;
    // The model of single-scan data, or null.
    virtual VividModel* BuildModel(void* data, const VividSettings& settings) = 0;
    virtual void ReleaseModel(VividModel* model) = 0;
    virtual void ReleaseData(void* data) = 0;
    // The data of every scan of a multi-scan file and their count, or null.
    virtual void* ReadScans(const char* path, int32_t& count) = 0;
    // One model and one transform per scan; false on failure.
    virtual bool BuildScanModels(void* scans, int32_t count, const VividSettings& settings, VividModel**& models,
                                 VividScanTransform*& transforms) = 0;
    virtual void ReleaseScans(void* scans) = 0;
    virtual void ReleaseModels(VividModel** models, VividScanTransform* transforms, int32_t count) = 0;
    // The error of the latest reading (each reading resets it).
    virtual long LastError() const = 0;

    // The installed library.
    static VtnVividLibrary& Current();
    // Installs a replacement (null: back to none) and returns the former
    // one; the caller keeps ownership of both.
    static VtnVividLibrary* Install(VtnVividLibrary* library);
};
