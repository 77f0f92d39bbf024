/*
 * Gives a transform test a document in memory and the means to read the outcome. AddCloud puts a
 * cloud in the document first and then, unless told otherwise, in the selection that a dialog
 * works on. Afterwards First and Names read the components back and ExpectNear compares points or
 * whole transforms. A derived fixture with its own SetUp calls this one first.
 */
#pragma once
// A document for the transform commands' tests: small named clouds, the
// settings and window layer of the dialog fixture, and helpers to read
// where a component lies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/Matrix3x4.h"
#include "platform/ui/VtnResources.h"
#include "scene/components/DCloud.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

class AlignmentDocument : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    // A cloud of the given points, selected.
    DCloud* AddCloud(const char16_t* name, const std::vector<GPointDouble>& points, bool select = true)
    {
        auto* cloud = new GCloud(0);
        for (const GPointDouble& p : points)
            cloud->AddPointInMemory(p);
        auto* comp = new DCloud(cloud);
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupCloud, 0);
        if (select)
            m_Doc.SelectionInsert(comp);
        return comp;
    }
    // Gives a default point when the component is no cloud or has no points, so a wrong component
    // shows up only as a wrong position.
    static GPointDouble First(DComp* comp)
    {
        auto* cloud = dynamic_cast<DCloud*>(comp);
        GPointDouble p;
        if (cloud && cloud->m_Entity && cloud->m_Entity->GetNumber() > 0)
            p = cloud->m_Entity->GetPoint(0);
        return p;
    }
    static std::vector<std::string> Names(DGroup* g)
    {
        std::vector<std::string> names;
        for (unsigned long i = 0; i < g->m_Children.m_Count; ++i)
            names.push_back(g->m_Children.GetAt(i)->GetName().ToUtf8());
        return names;
    }
    static void ExpectNear(const GPointDouble& a, const GPointDouble& b, double tol = 1e-9)
    {
        EXPECT_NEAR(a.x, b.x, tol);
        EXPECT_NEAR(a.y, b.y, tol);
        EXPECT_NEAR(a.z, b.z, tol);
    }
    // An affine map is fixed by where it sends the origin and the three unit points, so four
    // probes compare all twelve entries. The tolerance applies to the mapped points.
    static void ExpectNear(const Matrix3x4& a, const Matrix3x4& b, double tol = 1e-9)
    {
        const GPointDouble probes[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (const GPointDouble& p : probes)
            ExpectNear(a * p, b * p, tol);
    }

    DCompTree m_Doc;
};
