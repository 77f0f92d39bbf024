// The step operations of the feature line tool: they run a page's step on
// the tool's result tables and show what comes back in the temporary group.
#include <algorithm>
#include <memory>

#include "app/commands/sections/DlgBorderFictiveLines.h"
#include "app/commands/sections/DlgFeatureBorderFictiveLines.h"
#include "app/commands/sections/DlgFeatureLine2.h"
#include "app/commands/sections/DlgSmoothingFeatureBorderFictiveLines.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/DCompTree.h"

namespace {

using Tool = DlgFeatureBorderFictiveLines;
using Lines = TableSimpleOf<DMultiLine>;

// The counterpart of the tool's Guarded, which is private and so out of reach for the page methods
// here. A message id of 0 swallows the exception silently. A return inside the work leaves only
// the lambda, not the method around it.
template <class F>
void Guard(int messageId, F&& work)
{
    try {
        work();
    } catch (...) {
        if (messageId)
            VtnUi::MessageBox(Tool::Text(messageId), MB_OK);
    }
}

// Null is accepted, so callers can pass table slots unchecked. The converted string is a temporary
// that lives until SetName returns.
void Rename(DMultiLine* comp, const std::string& name)
{
    if (comp)
        comp->SetName(VtnString::FromUtf8(name.c_str()).m_Wide);
}

// Used before geometry is changed in place, so that no display list made from the old points is
// drawn again.
void DropLists(Lines& t)
{
    for (unsigned long i = 0; i < t.m_Count; ++i)
        if (DMultiLine* c = t.GetAt(i))
            c->DeleteDisplayList();
}

}  // namespace

// Replaces the tool's feature line with what the page extracts. The previous line is let go first:
// one the tool made is removed from its group and deleted, one from the selection is only
// forgotten. On success ShowFeatureLines displays the result and opens the next steps.
void DlgFeatureBorderFictiveTab::TakeFeatureLines()
{
    Tool& tool = *m_Frame;
    if (tool.m_FeatureLine) {
        tool.m_FeatureLine->DeleteDisplayList();
        if (tool.m_FeatureLineOwned) {
            if (tool.m_FeatureLine->m_Parent)
                tool.m_Doc.CompRemove(tool.m_FeatureLine, 0);
            delete tool.m_FeatureLine;
        }
        tool.m_FeatureLine = nullptr;
    }
    // The page fills this table with lines of its own making. The components get copies, so the
    // originals are deleted below whatever the status is.
    TableSimpleOf<GMultiLine> lines;
    const short status = GetFeatureLines(lines);
    const int mode = tool.m_Page1 ? tool.m_Page1->m_FirstNodeMode : 0;
    if (mode == 1) {
        for (unsigned long i = 0; i < lines.m_Count; ++i)
            tool.m_FeatureLines.RecordNewElm_I(new DMultiLine(new GMultiLine(*lines.GetAt(i))));
    } else {
        // With no lines returned an empty polyline stands in, so m_FeatureLine is set and IsClosed
        // has an object to ask.
        GMultiLine* first = lines.m_Count ? new GMultiLine(*lines.GetAt(0)) : new GMultiLine();
        tool.m_FeatureLine = new DMultiLine(first);
        tool.m_FeatureLineOwned = true;
        tool.m_Closed = first->IsClosed() != 0;
    }
    lines.DeleteAll();
    // The new component has not been shown yet, so it can be deleted without leaving a group
    // first. In mode 1 the pointer is already null here and the delete does nothing. The tabs stay
    // as they were.
    if (status != 0) {
        delete tool.m_FeatureLine;
        tool.m_FeatureLine = nullptr;
        return;
    }
    tool.ShowFeatureLines();
}

void DlgFeatureBorderFictiveLines::ShowFeatureLines()
{
    Guard(IdsFeatureError, [&] {
        // This is where step 1's mode becomes the tool's mode. HasFeatureLines, smoothing and the
        // commit all read m_MultiLineResult, so it has to match the table that TakeFeatureLines
        // filled.
        m_MultiLineResult = m_Page1 ? m_Page1->m_FirstNodeMode : 0;
        if (m_MultiLineResult == 1) {
            for (unsigned long i = 0; i < m_FeatureLines.m_Count; ++i) {
                // Several lines are numbered by their place in the table, FeatureLine_0,
                // FeatureLine_1 and so on; a single line takes the tool's line counter instead.
                Rename(m_FeatureLines.GetAt(i), Name(IdsFeatureLine, static_cast<int>(i)));
                Show(m_FeatureLines.GetAt(i));
            }
            m_Doc.Invalidate(0);
            m_Tabs.EnableTab(0, false);
            // Step 2 stays closed for several lines, because the border and fictive computation
            // takes one feature line. Smoothing can handle them all, so step 3 opens.
            m_Tabs.EnableTab(1, false);
            m_Tabs.EnableTab(2, true);
            return;
        }
        if (m_FeatureLine) {
            Rename(m_FeatureLine, Name(IdsFeatureLine, m_LineCounter));
            Show(m_FeatureLine);
        }
        m_Doc.Invalidate(0);
        // Step 1 closes once its line is taken; OK,Continue and Reset open it again.
        m_Tabs.EnableTab(0, false);
        m_Tabs.EnableTab(1, true);
        m_Tabs.EnableTab(2, true);
    });
}

// Computes the border and fictive lines anew. Earlier results are cleared first, since the
// computation writes into the same tables.
void DlgFeatureBorderFictiveTab::RunBorderFictive()
{
    Tool& tool = *m_Frame;
    Guard(Tool::IdsBorderError, [&] {
        tool.ClearBorderFictive();
        if (tool.m_Page3)
            tool.m_Page3->ResetBorderFictiveState();
        // A smoothed feature line takes precedence, so the borders follow the line the user sees
        // after step 3.
        DMultiLine* input = tool.m_SmoothedFeatureLine ? tool.m_SmoothedFeatureLine : tool.m_FeatureLine;
        if (input && input->m_Entity) {
            const short status =
                ComputeBorderFictive(tool.m_Mesh, input->m_Entity, tool.m_Side1, tool.m_Side2, tool.m_Fictive);
            // Status 1 to 3 ends the step: whatever was already put into the tables is deleted and
            // nothing is shown.
            if (status >= 1 && status <= 3) {
                Tool::DeleteAll(tool.m_Side1);
                Tool::DeleteAll(tool.m_Side2);
                Tool::DeleteAll(tool.m_Fictive);
                return;
            }
        }
        if (tool.m_Side1.m_Count && tool.m_Side2.m_Count) {
            Tool::OrientLines(tool.m_Side1);
            Tool::OrientLines(tool.m_Side2);
        }
        if (tool.m_Fictive.m_Count)
            Tool::OrientLines(tool.m_Fictive);
        tool.ShowBorderFictive();
    });
}

// Drops the border and fictive lines with everything derived from them. The smoothed lines go
// together with the lines they were made from, and step 3's choices are cleared because they no
// longer refer to anything.
void DlgFeatureBorderFictiveLines::ClearBorderFictive()
{
    Guard(IdsBorderError, [&] {
        if (m_Page3) {
            m_Page3->m_BorderChoice = 0;
            m_Page3->m_FictiveChoice = 0;
        }
        if (m_Side1.m_Count > 0) {
            if (m_SmoothedSide1.m_Count || m_SmoothedSide2.m_Count) {
                DeleteAll(m_SmoothedSide1);
                DeleteAll(m_SmoothedSide2);
            }
            DeleteAll(m_Side1);
            DeleteAll(m_Side2);
        }
        if (m_Fictive.m_Count > 0) {
            DeleteAll(m_SmoothedFictive);
            DeleteAll(m_Fictive);
        }
        // The m_Pre tables hold the lines as they were before chaining, so they are emptied only
        // when the page says that chaining took place.
        if (m_Page3 && m_Page3->m_Chained) {
            m_Page3->m_Chained = 0;
            DeleteAll(m_PreSide1);
            DeleteAll(m_PreSide2);
            DeleteAll(m_PreFictive);
        }
        m_Doc.Invalidate(0);
    });
}

void DlgFeatureBorderFictiveLines::ShowBorderFictive()
{
    if (m_Closed) {
        // A closed feature line gives closed borders only if each side came out as a single line.
        // Several pieces are left open, because closing one would join the two ends of a part.
        if (m_Side1.m_Count == 1 && m_Side2.m_Count == 1) {
            m_Side1.GetAt(0)->m_Entity->Close();
            m_Side2.GetAt(0)->m_Entity->Close();
        }
        if (m_Fictive.m_Count == 1)
            m_Fictive.GetAt(0)->m_Entity->Close();
    }
    // The two sides are read as pairs by index, so m_Side2 is expected to have an entry for each
    // one in m_Side1.
    for (unsigned long i = 0; i < m_Side1.m_Count; ++i) {
        for (DMultiLine* c : {m_Side1.GetAt(i), m_Side2.GetAt(i)})
            if (c)
                c->SetColors(kBorderColour);
        Rename(m_Side1.GetAt(i), Name(IdsSide1, m_LineCounter));
        Rename(m_Side2.GetAt(i), Name(IdsSide2, m_LineCounter));
        Show(m_Side1.GetAt(i));
        Show(m_Side2.GetAt(i));
    }
    for (unsigned long i = 0; i < m_Fictive.m_Count; ++i) {
        m_Fictive.GetAt(i)->SetColors(kFictiveColour);
        Rename(m_Fictive.GetAt(i), Name(IdsFictive, m_LineCounter));
        Show(m_Fictive.GetAt(i));
    }
    m_Doc.Invalidate(0);
}

// Puts each line's points back into one running order by chaining them again, and keeps the
// direction the line had. Whether the chains are closed is asked of the first line and applied to
// all. If anything throws, the lines not yet replaced stay as they were.
void DlgFeatureBorderFictiveLines::OrientLines(Lines& lines)
{
    try {
        if (lines.m_Count == 0 || !lines.GetAt(0)->m_Entity)
            return;
        const long closed = lines.GetAt(0)->m_Entity->IsClosed();
        for (unsigned long i = 0; i < lines.m_Count; ++i) {
            GMultiLine* line = lines.GetAt(i)->m_Entity;
            if (!line || line->GetNumber() < 2)
                continue;
            // The largest distance between neighbouring points, times three, is handed to Chain.
            // With spacings of 1, 2 and 1.5 the longest is 2, so 6 is passed; the value follows
            // each line's own density.
            double longest = 0.0;
            for (unsigned long k = 1; k < line->GetNumber(); ++k)
                longest = std::max(longest, GPointDouble::Distance(*line->GetElm(k), *line->GetElm(k - 1)));
            GCloud cloud(0);
            cloud += *line;
            std::unique_ptr<TableSimpleOf<GMultiLine>> chained(
                cloud.Chain(closed, 0.0f, true, 2, static_cast<float>(3.0 * longest)));
            // Only a result in one piece replaces the line. If the points fall into several
            // chains, or none, the original order is kept, so no points are lost.
            if (chained && chained->m_Count == 1) {
                GMultiLine& c = *chained->GetAt(0);
                const GPointDouble& first = *line->GetElm(0);
                const GPointDouble& last = *line->GetElm(line->GetNumber() - 1);
                // The chain may start at either end. For a line from x = 0 to x = 10 whose chain
                // starts at 10, the distance to the old last point is 0 and to the old first point
                // 10, so the chain is reversed and starts at 0 again.
                if (c.GetNumber() > 0 &&
                    GPointDouble::Distance(*c.GetElm(0), last) < GPointDouble::Distance(*c.GetElm(0), first))
                    c.Reverse();
                *line = c;
                lines.GetAt(i)->DeleteDisplayList();
            }
            // The unique_ptr frees the table but not the polylines in it, so they are deleted
            // here.
            if (chained)
                chained->DeleteAll();
        }
    } catch (...) {
    }
}

// Smooths the kinds chosen on step 3's page, one after another. On a first run the unsmoothed
// lines are hidden; on a later run they are hidden already, so only the earlier smoothed lines are
// deleted. The unsmoothed lines are never changed, which lets the step be repeated with other
// settings.
void DlgFeatureBorderFictiveTab::RunSmoothing()
{
    Tool& tool = *m_Frame;
    DlgSmoothingFeatureBorderFictiveLines* page = tool.m_Page3.get();
    if (!page)
        return;
    Guard(Tool::IdsSmoothError, [&] {
        short status = 0;
        if (page->m_FeatureChoice) {
            if (tool.m_MultiLineResult == 1) {
                if (tool.m_SmoothedFeatureLines.m_Count)
                    Tool::DeleteAll(tool.m_SmoothedFeatureLines);
                else
                    for (unsigned long i = 0; i < tool.m_FeatureLines.m_Count; ++i)
                        tool.Hide(tool.m_FeatureLines.GetAt(i));
                // The non-null arguments say which kind is wanted and where the result goes; the
                // same call serves all three kinds.
                status = SmoothLines(tool.m_Mesh, nullptr, &tool.m_SmoothedFeatureLines, nullptr, nullptr, nullptr);
            } else if (tool.m_FeatureLine) {
                if (tool.m_SmoothedFeatureLine) {
                    if (tool.m_SmoothedFeatureLine->m_Parent)
                        tool.m_Doc.CompRemove(tool.m_SmoothedFeatureLine, 0);
                    delete tool.m_SmoothedFeatureLine;
                    tool.m_SmoothedFeatureLine = nullptr;
                } else {
                    tool.Hide(tool.m_FeatureLine);
                }
                // SmoothLines receives a component with an empty polyline to fill, whereas for the
                // other kinds it is given a table.
                tool.m_SmoothedFeatureLine = new DMultiLine(new GMultiLine());
                status = SmoothLines(tool.m_Mesh, tool.m_SmoothedFeatureLine, nullptr, nullptr, nullptr, nullptr);
            }
        }
        if (page->m_BorderChoice) {
            if (tool.m_SmoothedSide1.m_Count || tool.m_SmoothedSide2.m_Count) {
                Tool::DeleteAll(tool.m_SmoothedSide1);
                Tool::DeleteAll(tool.m_SmoothedSide2);
            } else {
                for (unsigned long i = 0; i < tool.m_Side1.m_Count; ++i) {
                    tool.Hide(tool.m_Side1.GetAt(i));
                    tool.Hide(tool.m_Side2.GetAt(i));
                }
            }
            status = SmoothLines(tool.m_Mesh, nullptr, nullptr, &tool.m_SmoothedSide1, &tool.m_SmoothedSide2, nullptr);
            Tool::OrientLines(tool.m_SmoothedSide1);
            Tool::OrientLines(tool.m_SmoothedSide2);
        }
        if (page->m_FictiveChoice) {
            if (tool.m_SmoothedFictive.m_Count)
                Tool::DeleteAll(tool.m_SmoothedFictive);
            else
                for (unsigned long i = 0; i < tool.m_Fictive.m_Count; ++i)
                    tool.Hide(tool.m_Fictive.GetAt(i));
            status = SmoothLines(tool.m_Mesh, nullptr, nullptr, nullptr, nullptr, &tool.m_SmoothedFictive);
            Tool::OrientLines(tool.m_SmoothedFictive);
        }
        // Emptying the tables is what brings the unsmoothed lines back: ShowSmoothed finds no
        // smoothed border or fictive lines and shows the originals again.
        if (status != 0) {
            Tool::DeleteAll(tool.m_SmoothedSide1);
            Tool::DeleteAll(tool.m_SmoothedSide2);
            Tool::DeleteAll(tool.m_SmoothedFictive);
        }
        tool.ShowSmoothed();
    });
}

// For each chosen kind, shows the smoothed lines and hides their originals, or shows the originals
// again if there are no smoothed ones. Kinds that were not chosen keep their present state.
void DlgFeatureBorderFictiveLines::ShowSmoothed()
{
    if (!m_Page3)
        return;
    if (m_Page3->m_FeatureChoice) {
        if (m_MultiLineResult == 1) {
            if (m_SmoothedFeatureLines.m_Count) {
                for (unsigned long i = 0; i < m_SmoothedFeatureLines.m_Count; ++i) {
                    Rename(m_SmoothedFeatureLines.GetAt(i), Name(IdsFeatureSmooth, static_cast<int>(i)));
                    Show(m_SmoothedFeatureLines.GetAt(i));
                    Hide(m_FeatureLines.GetAt(i));
                }
            } else {
                for (unsigned long i = 0; i < m_FeatureLines.m_Count; ++i)
                    ShowAgain(m_FeatureLines.GetAt(i));
            }
        } else if (m_SmoothedFeatureLine) {
            Rename(m_SmoothedFeatureLine, Name(IdsFeatureSmooth, m_LineCounter));
            Show(m_SmoothedFeatureLine);
            Hide(m_FeatureLine);
        } else {
            ShowAgain(m_FeatureLine);
        }
    }
    // Line i of the smoothed table hides line i of the original table, so the two are expected to
    // run in parallel.
    auto pair = [this](Lines& smoothed, Lines& lines, int id, unsigned long colour) {
        if (smoothed.m_Count) {
            for (unsigned long i = 0; i < smoothed.m_Count; ++i) {
                smoothed.GetAt(i)->SetColors(colour);
                Rename(smoothed.GetAt(i), Name(id, m_LineCounter));
                Show(smoothed.GetAt(i));
                Hide(lines.GetAt(i));
            }
        } else {
            for (unsigned long i = 0; i < lines.m_Count; ++i)
                ShowAgain(lines.GetAt(i));
        }
    };
    if (m_Page3->m_BorderChoice) {
        pair(m_SmoothedSide1, m_Side1, IdsSide1Smooth, kBorderColour);
        pair(m_SmoothedSide2, m_Side2, IdsSide2Smooth, kBorderColour);
    }
    if (m_Page3->m_FictiveChoice)
        pair(m_SmoothedFictive, m_Fictive, IdsFictiveSmooth, kFictiveColour);
    m_Doc.Invalidate(0);
}

// Joins the border and fictive lines into longer ones. The current lines move to the m_Pre tables,
// which serve as input, and the chained lines come back in the normal tables, so the later steps
// need not know that chaining took place.
void DlgFeatureBorderFictiveTab::RunChaining()
{
    Tool& tool = *m_Frame;
    try {
        // The smoothed lines were made from the unchained ones and would no longer match them by
        // index, so they go first.
        Tool::DeleteAll(tool.m_SmoothedSide1);
        Tool::DeleteAll(tool.m_SmoothedSide2);
        Tool::DeleteAll(tool.m_SmoothedFictive);
        tool.m_Doc.Invalidate(0);
        // Moves the geometry rather than copying it: a new component takes over the polyline, and
        // the old one's pointer is cleared so that deleting it does not take the polyline along.
        // The old component goes through DeleteAll, which also removes its preview from the
        // temporary group.
        auto move = [](Lines& from, Lines& to) {
            for (unsigned long i = 0; i < from.m_Count; ++i) {
                DMultiLine* old = from.GetAt(i);
                to.RecordNewElm_I(new DMultiLine(old->m_Entity));
                old->m_Entity = nullptr;
            }
            Tool::DeleteAll(from);
        };
        move(tool.m_Side1, tool.m_PreSide1);
        move(tool.m_Side2, tool.m_PreSide2);
        move(tool.m_Fictive, tool.m_PreFictive);
        const short status = ChainBorderFictive(tool.m_Mesh, tool.m_PreSide1, tool.m_PreSide2, tool.m_PreFictive,
                                                tool.m_Side1, tool.m_Side2, tool.m_Fictive);
        if (tool.m_Side1.m_Count && tool.m_Side2.m_Count) {
            Tool::OrientLines(tool.m_Side1);
            Tool::OrientLines(tool.m_Side2);
        }
        if (tool.m_Fictive.m_Count)
            Tool::OrientLines(tool.m_Fictive);
        // On failure the partial results are deleted and nothing is shown; the lines from before
        // chaining remain in the m_Pre tables.
        if (status != 0) {
            Tool::DeleteAll(tool.m_Side1);
            Tool::DeleteAll(tool.m_Side2);
            Tool::DeleteAll(tool.m_Fictive);
            return;
        }
        tool.ShowBorderFictive();
    } catch (...) {
    }
}

// Lengthens the border and fictive lines in place and then smooths them again where smoothing was
// chosen. It needs both pages: step 2's says which kinds are wanted, step 3's which of them are
// smoothed.
void DlgFeatureBorderFictiveTab::RunExtension()
{
    Tool& tool = *m_Frame;
    DlgSmoothingFeatureBorderFictiveLines* page = tool.m_Page3.get();
    DlgBorderFictiveLines* page2 = tool.m_Page2.get();
    if (!page || !page2)
        return;
    try {
        if (page2->m_BorderWanted) {
            DropLists(tool.m_Side1);
            DropLists(tool.m_Side2);
            // Smoothed lines made from the shorter originals are out of date, so they are deleted
            // here and computed again after ExtendLines.
            if (page->m_BorderChoice) {
                Tool::DeleteAll(tool.m_SmoothedSide1);
                Tool::DeleteAll(tool.m_SmoothedSide2);
            }
        }
        if (page2->m_FictiveWanted) {
            DropLists(tool.m_Fictive);
            if (page->m_FictiveChoice)
                Tool::DeleteAll(tool.m_SmoothedFictive);
        }
        ExtendLines(tool.m_Mesh, tool.m_Side1, tool.m_Side2, tool.m_Fictive);
        // Smooths one kind by itself. The page's three choices are saved, the ones not wanted set
        // to 0 for the call, and then put back. With border and fictive both 1, the call for the
        // sides runs with border 1, fictive 0 and feature 0.
        auto smoothOnly = [&](Lines* s1, Lines* s2, Lines* f) {
            const int feature = page->m_FeatureChoice;
            const int border = page->m_BorderChoice, fictive = page->m_FictiveChoice;
            page->m_FeatureChoice = 0;
            page->m_BorderChoice = s1 ? border : 0;
            page->m_FictiveChoice = f ? fictive : 0;
            SmoothLines(tool.m_Mesh, nullptr, nullptr, s1, s2, f);
            page->m_FeatureChoice = feature;
            page->m_BorderChoice = border;
            page->m_FictiveChoice = fictive;
        };
        if (page->m_BorderChoice)
            smoothOnly(&tool.m_SmoothedSide1, &tool.m_SmoothedSide2, nullptr);
        if (page->m_FictiveChoice)
            smoothOnly(nullptr, nullptr, &tool.m_SmoothedFictive);
        // The extended lines are shown first, then hidden again pair by pair where a smoothed line
        // takes their place. Show passes over those already in the group, so only new components
        // are inserted.
        if (page2->m_BorderWanted) {
            for (unsigned long i = 0; i < tool.m_Side1.m_Count; ++i) {
                tool.Show(tool.m_Side1.GetAt(i));
                tool.Show(tool.m_Side2.GetAt(i));
            }
            if (page->m_BorderChoice)
                for (unsigned long i = 0; i < tool.m_SmoothedSide1.m_Count; ++i) {
                    tool.Show(tool.m_SmoothedSide1.GetAt(i));
                    tool.Show(tool.m_SmoothedSide2.GetAt(i));
                    tool.Hide(tool.m_Side1.GetAt(i));
                    tool.Hide(tool.m_Side2.GetAt(i));
                }
        }
        if (page2->m_FictiveWanted) {
            for (unsigned long i = 0; i < tool.m_Fictive.m_Count; ++i)
                tool.Show(tool.m_Fictive.GetAt(i));
            if (page->m_FictiveChoice)
                for (unsigned long i = 0; i < tool.m_SmoothedFictive.m_Count; ++i) {
                    DMultiLine* c = tool.m_SmoothedFictive.GetAt(i);
                    // These smoothed lines are new components made after the deletion above, so
                    // they need their colour and name again. Here the number is the place in the
                    // table: FictiveLineSmooth_0, FictiveLineSmooth_1.
                    c->SetColors(Tool::kFictiveColour);
                    Rename(c, tool.Name(Tool::IdsFictiveSmooth, static_cast<int>(i)));
                    tool.Show(c);
                    tool.Hide(tool.m_Fictive.GetAt(i));
                }
        }
        tool.m_Doc.Invalidate(0);
    } catch (...) {
    }
}
