#pragma once
// DlgCoorSys: "Create local coordinate system" (modeless). The user builds a
// coordinate system on the data, as in "Align Coordinate System", and OK
// adds it to the document as "Coordinate system <n>", which becomes the
// active one; the former active system is hidden in the same undo step.
#include <memory>

#include "app/commands/alignment/CoorSysBuilder.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;
class DCoorSys;

class DlgCoorSys : public CmdModelessDialog {
public:
    enum : int { IDD = 317 };

    static std::unique_ptr<DlgCoorSys> Start(DCompTree& doc);

    explicit DlgCoorSys(DCompTree& doc);
    ~DlgCoorSys() override;

    void CreateAndShow();
    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    DCoorSys* Reference() const { return m_Reference; }

    CoorSysBuilder m_Builder;

private:
    DCompTree& m_Doc;
    DCoorSys* m_Reference;
};
