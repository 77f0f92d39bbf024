/*
 * Connects a document, a view and a pick loop through raw pointers and the static s_PickService,
 * then builds the dialog on top of them. A test sets the snapping with Options, adds geometry with
 * AddPolyline and calls Click, which queues one step and lets GetPoint consume it. Teardown runs
 * in reverse, so nothing global still points at a fixture member afterwards.
 */
#pragma once
// The point input dialog's test bench: a document built in memory with one
// fake view, and a scripted pick loop that returns the statuses and points
// a test queues.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/FakeMainApp.h"
#include "tests/scene/document/FakeView.h"
#include "tests/scene/document/ScriptedPickService.h"
#include "tests/scene/document/SettingsFixture.h"

class PointDialog : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        VtnUi::Install(std::make_unique<VtnUiMemoryBackend>());
        view.m_Tree = &doc;
        view.m_Center = GPointDouble(0, 0, 0);
        view.m_ViewDir = GVector3(0, 0, 1);
        view.m_Radius = 100;  // 4 pixels = 0.04 units
        doc.m_Scenes.RecordNewElm_I(&view);
        doc.m_CurScene = &view;
        loop.m_View = &view;
        DCompTree::s_PickService = &loop;
        dlg = new DlgPoint(&doc);
    }
    void TearDown() override
    {
        // The dialog goes first, while its document and the user interface still exist. A test
        // that deletes it earlier must set dlg to null.
        if (dlg)
            delete dlg;
        DCompTree::s_PickService = nullptr;
        doc.m_Scenes.Clear();
        VtnUi::Install(nullptr);
        SettingsFixture::TearDown();
    }
    void Options(int pointOn, int vrtxEnd, int middle, int near3D, int xyz)
    {
        dlg->m_PointOn = pointOn;
        dlg->m_VrtxEnd = vrtxEnd;
        dlg->m_Middle = middle;
        dlg->m_Near3DProj = near3D;
        dlg->m_XYZ = xyz;
        // Intersection snapping is switched off on each call, so a test that wants it sets the
        // flag after Options.
        dlg->m_Intersection = 0;
    }
    int Click(const GPointDouble& at, GPointDouble& result, GCompSel** pick = nullptr)
    {
        // Status 0 goes with the point; other outcomes are queued directly in m_Steps.
        loop.m_Steps.push_back({0, at});
        return dlg->GetPoint(result, pick, nullptr, 1, 0);
    }
    DMultiLine* AddPolyline(std::initializer_list<GPointDouble> points)
    {
        GMultiLine* line = new GMultiLine();
        for (const GPointDouble& p : points)
            line->InsertLast(GVertex(p), -1);
        DMultiLine* comp = new DMultiLine(line);
        doc.CompInsert(comp, 0, doc.m_GroupContour, 0);
        return comp;
    }

    FakeAppScope app;
    DCompTree doc;
    FakeView view;
    ScriptedLoop loop;
    DlgPoint* dlg = nullptr;
};
