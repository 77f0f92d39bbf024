#pragma once
// DlgExtractInputs: the base of the plane and cylinder pages of the extract
// shape dialog: the centre (the plane's point) and axis (the plane's
// normal) inputs with their marker and line, shown with the page; the seeds
// of an extraction and the texts of its end.
#include <string>
#include <vector>

#include "app/commands/alignment/DlgExtractShapeTab.h"
#include "app/commands/alignment/DlgShapeInputs.h"

class DlgExtractInputs : public DlgShapeInputs, public DlgExtractShapeTab {
public:
    DlgExtractInputs(int templateId, const std::string& caption, DlgExtractShape* host);

    void OnPageShown() override;
    void OnPageHidden() override;

protected:
    void Recompute() override;
    double LengthWithoutView() const override;
    // The extraction's seeds: the vertices of the clicked triangles, else
    // the clicked points.
    std::vector<GPointDouble> Seeds() const;
    // A failed extraction told (the core's text, then 267 in the status).
    void ExtractionFailed(const char* error);
    // Text 268 in the status, the host's clouds named.
    void ExtractionDone(unsigned long points, double worst, double deviation, int keptName, int eliminatedName);
};
