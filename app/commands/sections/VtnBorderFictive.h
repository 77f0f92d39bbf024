#pragma once
// VtnBorderFictive: the border and fictive line engine. From one feature
// line on a mesh (a sharp or, more often, rounded edge) it builds the two
// border lines that delimit the rounded zone on each side and the fictive
// line, the rebuilt sharp edge where the lines fitted to the two flanks
// meet. Prepare readies the steps once per feature line; Compute builds the
// lines, any number of times, with a variable or a constant zone width.
// The engine shows no window: the ids of the messages its routines met are
// collected (Messages) for the caller to show once.
#include <cstdint>
#include <string>
#include <vector>

class BorderFictiveData;
class GMultiLine;
class GPolyhedron;
class TableSimple;
class Thermometer;

class VtnBorderFictive {
public:
    VtnBorderFictive();
    virtual ~VtnBorderFictive();
    VtnBorderFictive(const VtnBorderFictive&) = delete;
    VtnBorderFictive& operator=(const VtnBorderFictive&) = delete;

    // Forgets the feature line: new empty work data, step count 0.
    void Reset();
    // count: the wanted number of steps on entry, those made on return.
    // 0 done; 1 the feature line could not be smoothed; 2 no radius
    // threshold (no curvature on the mesh along the line).
    int32_t Prepare(int32_t owner, GPolyhedron* mesh, const GMultiLine* featureLine, int32_t* count, float* meanWidth,
                    int32_t extra, Thermometer* progress);
    // widthType 0: width is a percentage (0 to 100); 1: 100 times the zone
    // width. Appends DMultiLine components to the tables (fictive may be
    // null). 0 done; 1 the lines became inconsistent and every result was
    // discarded; 2 not prepared.
    int32_t Compute(int32_t widthType, float width, char border, char fictive, TableSimple* border1,
                    TableSimple* border2, TableSimple* fictiveLines, int32_t extra, Thermometer* progress);

    int32_t StepCount() const { return m_StepCount; }
    BorderFictiveData& Data() { return *m_Data; }
    // The ids of the messages met since the last Prepare or Compute began.
    const std::vector<int>& Messages() const;
    // One text per message, in the order met; empty when none.
    std::string MessageText() const;
    static std::string Text(int id);

private:
    int32_t m_StepCount = 0;
    BorderFictiveData* m_Data;
};
