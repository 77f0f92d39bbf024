#pragma once
// Stand-ins for the document tests: a component of no particular kind that
// can be told to write nothing (as one without its entity does), and the
// point and polyline components with entities.
#include <cstdio>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointComp.h"
#include "core/polyline/GMultiLine.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/document/DComp.h"
#include "scene/document/FileBlocWrite.h"

class TestComp : public DComp {
public:
    TestComp() = default;
    explicit TestComp(const char16_t* name) { SetName(name); }
    DComp* GetCopy() const override { return new TestComp(*this); }
    int Display(short, OpenGLScene* view) override
    {
        if (!IsVisible(view))
            return 0;
        ++m_Draws;
        if (m_Throw)
            throw E_InconsistentValue();
        return 0;
    }
    int GetBoundingBox(GPointDouble& min, GPointDouble& max, int, const OpenGLScene*) override
    {
        if (!m_HasBox)
            return 1;
        min = m_Min;
        max = m_Max;
        return 0;
    }
    // Writes nothing and answers 1 unless it has something to write.
    int SaveBin(FILE*, int, Thermometer*) override { return 1; }
    int ReadBin(FILE*, int, Thermometer*) override { return 0; }
    void operator+=(const GVector3&) override {}
    void operator*=(const Matrix3x4&) override {}

    bool m_Throw = false;
    bool m_HasBox = false;
    GPointDouble m_Min, m_Max;
    int m_Draws = 0;
};

inline DPoint* NewPoint(const char16_t* name, double x = 0.0)
{
    DPoint* p = new DPoint(new GPointComp(GPointDouble(x, 0.0, 0.0)));
    p->SetName(name);
    return p;
}

inline DMultiLine* NewPolyline(const char16_t* name)
{
    GMultiLine* line = new GMultiLine();
    line->InsertLast(GPointDouble(0, 0, 0), -1.0f);
    line->InsertLast(GPointDouble(1, 0, 0), -1.0f);
    DMultiLine* m = new DMultiLine(line);
    m->SetName(name);
    return m;
}

inline std::u16string Name(const DComp* c)
{
    return c->m_Name.m_Wide ? std::u16string(c->m_Name.m_Wide) : std::u16string();
}
