/*
 * Gives the dialog tests a window whose edits, check box, radio group, slider and list are tied to
 * plain members. The constructor lays out the controls and attaches the handlers, OnInitDialog
 * supplies the slider range and the list rows, and DoDataExchange moves values both ways between
 * controls and members.
 */
#pragma once
// A dialog with one control of each common kind, exchanged with members:
// an int in 0..100, a float, a text of at most 10 characters, a check box,
// a three-button radio group, a slider and a list.
#include <string>

#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnDialog.h"

class SampleDialog : public VtnDialog {
public:
    enum { IdCount = 1001, IdScale = 1002, IdName = 1003, IdCheck = 1004, IdRadioA = 1005, IdRadioB = 1006,
           IdRadioC = 1007, IdSlider = 1008, IdList = 1009, IdApplyName = 1010 };

    SampleDialog() : VtnDialog(420, "Sample settings")
    {
        AddLabel(2001, "Count:").AddEdit(IdCount, VtnStyleSameRow);
        AddLabel(2002, "Scale:").AddEdit(IdScale, VtnStyleSameRow);
        AddLabel(2003, "Name:").AddEdit(IdName, VtnStyleSameRow);
        AddCheckBox(IdCheck, "Keep originals");
        AddGroupBox(2004, "Direction");
        // The group style on the first button starts the group, and the two that follow belong to
        // it.
        AddRadio(IdRadioA, "X", VtnStyleGroup, 2004).AddRadio(IdRadioB, "Y", VtnStyleSameRow, 2004).AddRadio(IdRadioC, "Z", VtnStyleSameRow, 2004);
        AddSlider(IdSlider);
        AddListBox(IdList);
        AddButton(IdApplyName, "Upper case name");
        AddButton(IDOK, "OK", VtnStyleDefault).AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
        OnClicked(IdApplyName, [this]() {
            std::string t = GetItemText(IdName);
            // The cast keeps characters above 127 from reaching toupper as negative values, which
            // is undefined behaviour.
            for (char& c : t)
                c = char(toupper(static_cast<unsigned char>(c)));
            SetItemText(IdName, t);
        });
        OnChanged(IdName, [this]() { ++nameChanges; });
    }

    bool OnInitDialog() override
    {
        // The range and rows are set up before the base call, so that level 20 and row 1 have
        // somewhere to land.
        SetRange(IdSlider, 0, 50);
        for (const char* row : {"Fine", "Medium", "Coarse"})
            AddString(IdList, row);
        return VtnDialog::OnInitDialog();
    }

    void DoDataExchange(VtnDataExchange& dx) override
    {
        dx.Text(IdCount, m_Count);
        // The limit check follows the transfer of its own field, so it tests the value just read.
        dx.MinMax(m_Count, 0, 100);
        dx.Text(IdScale, m_Scale);
        dx.Text(IdName, m_Name);
        dx.MaxChars(m_Name, 10);
        dx.Check(IdCheck, m_Keep);
        // The group is named by its first button, and the member is a position from 0: 2 means Z.
        dx.Radio(IdRadioA, m_Direction);
        dx.Slider(IdSlider, m_Level);
        dx.ListIndex(IdList, m_Quality);
    }

    int m_Count = 12;
    float m_Scale = 3.14159265f;
    std::string m_Name = "part";
    int m_Keep = 1;
    int m_Direction = 2;
    int m_Level = 20;
    int m_Quality = 1;
    int nameChanges = 0;
};
