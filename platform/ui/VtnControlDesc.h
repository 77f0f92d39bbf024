#pragma once
// One control of a dialog's control list: its kind, its numeric id, its
// caption and its style bits. A dialog declares its controls in order; the
// wx backend lays them out from this list, row by row, and the in-memory
// backend keeps one plain value per control.
#include <string>

enum class VtnControlKind {
    Label,       // static text
    Edit,        // edit box
    Button,      // push button
    CheckBox,
    RadioButton,
    GroupBox,    // frame with a caption around the controls that name it
    Slider,      // track bar: range and position
    Spin,        // up-down buttons: range and position
    ComboBox,
    ListBox,
    Progress,    // progress bar: range and position
    Picture,     // static bitmap
    TreeView,    // tree control (VtnTreeCtrl)
    ListView,    // report list control (VtnListCtrl)
    Tab          // tab control hosting child dialogs as pages
};

// Style bits of a control.
enum : unsigned {
    VtnStyleGroup = 0x1,         // starts a radio group (or ends the previous one)
    VtnStyleSameRow = 0x2,       // laid out on the row of the previous control (a group box: beside the previous box)
    VtnStyleMultiLine = 0x4,     // edit: several lines
    VtnStyleReadOnly = 0x8,      // edit: not editable
    VtnStyleDropDownList = 0x10, // combo: choose only, no typing
    VtnStyleSorted = 0x20,       // combo and list: rows kept sorted
    VtnStyleMultiSelect = 0x40,  // list: several rows selectable
    VtnStyleDefault = 0x80,      // button: the default button (Enter)
    VtnStyleVertical = 0x100,    // slider: vertical
    VtnStyleHidden = 0x200,      // created hidden
    VtnStyleDisabled = 0x400,    // created disabled
    VtnStyleThreeState = 0x800,  // check box: a third, indeterminate state
    VtnStyleRightAlign = 0x1000, // edit and label: text aligned right
    VtnStyleGrow = 0x2000,       // takes the spare width of its row
    VtnStyleColumnDrag = 0x4000  // list view: the user drags columns into another order
};

struct VtnControlDesc {
    int id = 0;
    VtnControlKind kind = VtnControlKind::Label;
    std::string text;
    unsigned style = 0;
    int groupBox = 0;   // id of the group box the control sits in, 0 for none
    int width = -1;     // size hint in pixels, -1 for the natural size
    int height = -1;
    int dluWidth = -1;  // extent in dialog units, -1 for the natural size
    int dluHeight = -1;

    static const char* KindName(VtnControlKind kind);
};
