// Window and control style bits the plug-in's dialog templates use (the values the
// platform documents), so the script compiles with any preprocessor.
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define DS_SETFONT 0x40L
#define DS_3DLOOK 0x04L
#define DS_CONTROL 0x0400L
#define LBS_NOTIFY 0x0001L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define SS_LEFT 0x0000L
#define SS_BLACKFRAME 0x0007L
#define SS_BITMAP 0x000EL
#define BS_PUSHBUTTON 0x0000L
#define IDC_STATIC (-1)
