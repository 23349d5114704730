/* Names for the style bits and ids our resource scripts use, with the window system's
   values. The scripts include this instead of any system header, so every build host
   compiles them the same way. */
#ifndef ZEV_RESOURCES_RC_DEFS_H
#define ZEV_RESOURCES_RC_DEFS_H

#define IDOK 1
#define IDCANCEL 2
#define IDC_STATIC -1

/* Window styles */
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_EX_APPWINDOW 0x00040000L

/* Dialog styles */
#define DS_3DLOOK 0x04L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_FIXEDSYS 0x08L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)
#define DS_CENTER 0x0800L

/* Buttons */
#define BS_PUSHBUTTON 0x0L
#define BS_DEFPUSHBUTTON 0x1L
#define BS_AUTOCHECKBOX 0x3L
#define BS_AUTORADIOBUTTON 0x9L
#define BS_GROUPBOX 0x7L
#define BS_MULTILINE 0x2000L
#define BS_NOTIFY 0x4000L

/* Edits */
#define ES_LEFT 0x0L
#define ES_MULTILINE 0x4L
#define ES_PASSWORD 0x20L
#define ES_AUTOVSCROLL 0x40L
#define ES_AUTOHSCROLL 0x80L
#define ES_READONLY 0x800L

/* List and combo boxes */
#define LBS_NOTIFY 0x1L
#define LBS_NOINTEGRALHEIGHT 0x100L
#define CBS_DROPDOWN 0x2L
#define CBS_DROPDOWNLIST 0x3L
#define CBS_AUTOHSCROLL 0x40L

/* Statics */
#define SS_LEFT 0x0L
#define SS_ICON 0x3L
#define SS_BLACKFRAME 0x7L
#define SS_BITMAP 0xEL
#define SS_CENTERIMAGE 0x200L
#define SS_REALSIZEIMAGE 0x800L

/* Common controls */
#define PBS_SMOOTH 0x1L
#define TBS_AUTOTICKS 0x1L
#define TBS_BOTH 0x8L
#define UDS_SETBUDDYINT 0x2L
#define UDS_ALIGNRIGHT 0x4L
#define UDS_ARROWKEYS 0x20L

/* Menu items */
#define MFT_STRING 0x0L

/* Languages: primary, sub */
#define LANG_JAPANESE 0x11
#define LANG_CHINESE 0x04
#define LANG_ENGLISH 0x09
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_CHINESE_SIMPLIFIED 0x02

#endif
