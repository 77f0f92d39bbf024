#pragma once
// CameraDefFile: the camera definition file of texture mapping (".cam"), a
// profile text file of four sections: "Camera origin", "Angle Parameters",
// "Geometry" and "Radial Lens Distortion". Writing replaces the keys in
// place and keeps every other line of an existing file; reading takes the
// keys present and leaves the values of missing or empty keys as they were.
#include <string>
#include <utility>
#include <vector>

class CameraDefFile {
public:
    struct Values {
        double origin[3] = {0.0, 0.0, 0.0};
        int convention = 0;  // 0 aerial OPK, 1 aerial POK, 2 terrestrial POK
        int unit = 0;        // 0 radians, 1 degrees, 2 grads
        double angles[3] = {0.0, 0.0, 0.0};  // the page's three angle fields, in field order
        double focal = 0.0;
        double pixelSize = 0.0;
        double ccd[2] = {0.0, 0.0};  // CCD width and height
        double ppa[2] = {0.0, 0.0};  // principal point
        std::vector<std::pair<double, double>> rows;  // radial distance, distortion
    };
    // Rows beyond this index are never read.
    static constexpr long kMaxRows = 99999;

    // Writes every key; false when the file could not be written (an
    // existing file is then unchanged).
    static bool Write(const std::string& path, const Values& values);
    // Reads the keys present into values; false (nothing changed) when the
    // file cannot be read. With "NbValues" the rows are replaced by the
    // pairs present below that count whose cells are both numbers.
    static bool Read(const std::string& path, Values& values);
    // Whether the CCD size disagrees with a photo of width x height pixels
    // at the pixel size (in single precision, beyond 1e-5 relative).
    static bool CcdMismatch(const Values& values, int width, int height);

    // The leading decimal number of a text, 0 when it starts with none or
    // it is not finite; the leading integer likewise.
    static double LeadingNumber(const std::string& text);
    static long LeadingInteger(const std::string& text);
};
