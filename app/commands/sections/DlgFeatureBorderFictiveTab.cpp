/*
 * Supplies the fallback for a page that leaves a step to the base class: the arguments go unread,
 * so the tables come back exactly as the caller passed them. A caller has to look at the table
 * counts, because a returned 0 does not show that any line was produced.
 */
#include "app/commands/sections/DlgFeatureBorderFictiveTab.h"

short DlgFeatureBorderFictiveTab::GetFeatureLines(TableSimpleOf<GMultiLine>&) { return 0; }

// Since 1, 2 or 3 means failure here, this 0 reads as success with nothing added.
short DlgFeatureBorderFictiveTab::ComputeBorderFictive(GPolyhedron*, GMultiLine*, TableSimpleOf<DMultiLine>&,
                                                       TableSimpleOf<DMultiLine>&, TableSimpleOf<DMultiLine>&)
{
    return 0;
}

short DlgFeatureBorderFictiveTab::SmoothLines(GPolyhedron*, DMultiLine*, TableSimpleOf<DMultiLine>*,
                                              TableSimpleOf<DMultiLine>*, TableSimpleOf<DMultiLine>*,
                                              TableSimpleOf<DMultiLine>*)
{
    return 0;
}

short DlgFeatureBorderFictiveTab::ChainBorderFictive(GPolyhedron*, TableSimpleOf<DMultiLine>&,
                                                     TableSimpleOf<DMultiLine>&, TableSimpleOf<DMultiLine>&,
                                                     TableSimpleOf<DMultiLine>&, TableSimpleOf<DMultiLine>&,
                                                     TableSimpleOf<DMultiLine>&)
{
    return 0;
}

short DlgFeatureBorderFictiveTab::ExtendLines(GPolyhedron*, TableSimpleOf<DMultiLine>&, TableSimpleOf<DMultiLine>&,
                                              TableSimpleOf<DMultiLine>&)
{
    return 0;
}
