#pragma once
// DlgTabReduce: what the two pages of the polyhedron reduction dialog share,
// the pointer to the dialog that hosts them (cleared when a page goes).
#include <string>

#include "platform/ui/VtnDialog.h"

class DlgReducePolyhedron;

class DlgTabReduce : public VtnDialog {
public:
    DlgTabReduce(int templateId, std::string caption, DlgReducePolyhedron* owner)
        : VtnDialog(templateId, std::move(caption)), m_Owner(owner)
    {
    }
    ~DlgTabReduce() override { m_Owner = nullptr; }

    DlgReducePolyhedron* m_Owner;
};
