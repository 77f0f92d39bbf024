#include "platform/ui/VtnControlDesc.h"

const char* VtnControlDesc::KindName(VtnControlKind kind)
{
    switch (kind) {
    case VtnControlKind::Label: return "label";
    case VtnControlKind::Edit: return "edit box";
    case VtnControlKind::Button: return "button";
    case VtnControlKind::CheckBox: return "check box";
    case VtnControlKind::RadioButton: return "radio button";
    case VtnControlKind::GroupBox: return "group box";
    case VtnControlKind::Slider: return "slider";
    case VtnControlKind::Spin: return "spin control";
    case VtnControlKind::ComboBox: return "combo box";
    case VtnControlKind::ListBox: return "list box";
    case VtnControlKind::Progress: return "progress bar";
    case VtnControlKind::Picture: return "picture";
    case VtnControlKind::TreeView: return "tree control";
    case VtnControlKind::ListView: return "list control";
    case VtnControlKind::Tab: return "tab control";
    }
    return "control";
}
