// Messages and notifications of the standard controls, and the classes our dialogs use.
#pragma once
#include <cstdint>
#include <string_view>

namespace zev::ui {

// Class names as templates carry them (compared without regard to case).
inline constexpr std::u16string_view kClassButton = u"Button";
inline constexpr std::u16string_view kClassEdit = u"Edit";
inline constexpr std::u16string_view kClassStatic = u"Static";
inline constexpr std::u16string_view kClassListBox = u"ListBox";
inline constexpr std::u16string_view kClassComboBox = u"ComboBox";
inline constexpr std::u16string_view kClassIpAddress = u"SysIPAddress32";

// Button styles (the low 4 bits are the kind).
namespace bs {
inline constexpr uint32_t PushButton = 0x0;
inline constexpr uint32_t DefPushButton = 0x1;
inline constexpr uint32_t CheckBox = 0x2;
inline constexpr uint32_t AutoCheckBox = 0x3;
inline constexpr uint32_t RadioButton = 0x4;
inline constexpr uint32_t ThreeState = 0x5;
inline constexpr uint32_t AutoThreeState = 0x6;
inline constexpr uint32_t GroupBox = 0x7;
inline constexpr uint32_t AutoRadioButton = 0x9;
inline constexpr uint32_t TypeMask = 0xF;
inline constexpr uint32_t Notify = 0x4000;
}  // namespace bs

namespace lbs {
inline constexpr uint32_t Notify = 0x0001;
inline constexpr uint32_t Sort = 0x0002;
}  // namespace lbs

namespace es {
inline constexpr uint32_t Password = 0x0020;
inline constexpr uint32_t ReadOnly = 0x0800;
}  // namespace es

namespace cbs {
inline constexpr uint32_t Simple = 0x1;
inline constexpr uint32_t DropDown = 0x2;
inline constexpr uint32_t DropDownList = 0x3;
inline constexpr uint32_t TypeMask = 0x3;
}  // namespace cbs

namespace ss {
inline constexpr uint32_t Icon = 0x3;
inline constexpr uint32_t Bitmap = 0xE;
inline constexpr uint32_t TypeMask = 0x1F;
inline constexpr uint32_t Notify = 0x0100;  // a click sends STN_CLICKED
}  // namespace ss

// Notification codes (high word of WM_COMMAND's wParam).
namespace bn {
inline constexpr uint16_t Clicked = 0;
inline constexpr uint16_t DoubleClicked = 5;
inline constexpr uint16_t SetFocus = 6;
inline constexpr uint16_t KillFocus = 7;
}  // namespace bn
namespace lbn {
inline constexpr uint16_t SelChange = 1;
inline constexpr uint16_t DblClk = 2;
inline constexpr uint16_t SetFocus = 4;
inline constexpr uint16_t KillFocus = 5;
}  // namespace lbn
namespace cbn {
inline constexpr uint16_t SelChange = 1;
inline constexpr uint16_t SetFocus = 3;
inline constexpr uint16_t KillFocus = 4;
inline constexpr uint16_t EditChange = 5;
}  // namespace cbn
namespace stn {
inline constexpr uint16_t Clicked = 0;
}  // namespace stn
namespace en {
inline constexpr uint16_t SetFocus = 0x0100;
inline constexpr uint16_t KillFocus = 0x0200;
inline constexpr uint16_t Change = 0x0300;
}  // namespace en
namespace ipn {
inline constexpr uint16_t FieldChanged = 0;  // carried by WM_NOTIFY in the real control
}

// Control messages.
namespace lb {
inline constexpr uint32_t AddString = 0x0180;
inline constexpr uint32_t InsertString = 0x0181;
inline constexpr uint32_t DeleteString = 0x0182;
inline constexpr uint32_t ResetContent = 0x0184;
inline constexpr uint32_t SetCurSel = 0x0186;
inline constexpr uint32_t GetCurSel = 0x0188;
inline constexpr uint32_t GetText = 0x0189;
inline constexpr uint32_t GetTextLen = 0x018A;
inline constexpr uint32_t GetCount = 0x018B;
inline constexpr intptr_t Err = -1;
}  // namespace lb
namespace cb {
inline constexpr uint32_t AddString = 0x0143;
inline constexpr uint32_t DeleteString = 0x0144;
inline constexpr uint32_t GetCount = 0x0146;
inline constexpr uint32_t GetCurSel = 0x0147;
inline constexpr uint32_t GetLbText = 0x0148;
inline constexpr uint32_t GetLbTextLen = 0x0149;
inline constexpr uint32_t InsertString = 0x014A;
inline constexpr uint32_t ResetContent = 0x014B;
inline constexpr uint32_t SetCurSel = 0x014E;
inline constexpr intptr_t Err = -1;
}  // namespace cb
namespace bm {
inline constexpr uint32_t GetCheck = 0x00F0;
inline constexpr uint32_t SetCheck = 0x00F1;
inline constexpr uint32_t SetStyle = 0x00F4;
inline constexpr uint32_t Click = 0x00F5;
inline constexpr uintptr_t Unchecked = 0;
inline constexpr uintptr_t Checked = 1;
}  // namespace bm
namespace stm {
inline constexpr uint32_t SetImage = 0x0172;
inline constexpr uint32_t GetImage = 0x0173;
}  // namespace stm
namespace ipm {
inline constexpr uint32_t ClearAddress = 0x0464;
inline constexpr uint32_t SetAddress = 0x0465;
inline constexpr uint32_t GetAddress = 0x0466;
inline constexpr uint32_t IsBlank = 0x0469;
}  // namespace ipm
namespace dm {
inline constexpr uint32_t GetDefId = 0x0400;
inline constexpr uint32_t SetDefId = 0x0401;
inline constexpr uint16_t HasDefId = 0x534B;
}  // namespace dm

}  // namespace zev::ui
