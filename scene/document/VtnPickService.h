#pragma once
// VtnPickService: the pick loop the program runs for the document. The
// document model has no window: its picking operations forward to the
// service the program installs (DCompTree::s_PickService); without one they
// end at once with code 5 (the loop cannot run).
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "scene/VtnDCompApi.h"

class DCompTree;
class GMultiLine;
class OpenGLScene;

class VTNDCOMP_API VtnPickService {
public:
    virtual ~VtnPickService();
    virtual long GetPointFromClick(DCompTree& doc, OpenGLScene*& view, GPointDouble& point,
                                   TableSimpleOf<GPointDouble>* previous, long useDepth, long dragThreshold,
                                   GMultiLine* line, long rectangle, void* window) = 0;
    virtual int GetPolygon(DCompTree& doc, GMultiLine& polygon, int dragThreshold, unsigned int maxPoints,
                           unsigned long colour, int showStart, void* window) = 0;
    // Ends the running loop with status (2 end of input, 1 abort), as the
    // Return and Escape keys do; nothing when no loop runs.
    virtual void EndLoop(long status) { (void)status; }
    // Whether CTRL was held on the click that ended the last pick with a
    // point (0): commands read it here, never from a key-state query.
    bool LastClickCtrl() const { return m_LastClickCtrl; }

protected:
    bool m_LastClickCtrl = false;
};
