/* ZEVNotify's resource numbers, shared by its own script, its resource libraries and its
   code: one number, one place. */
#ifndef ZEV_RESOURCES_NOTIFY_IDS_H
#define ZEV_RESOURCES_NOTIFY_IDS_H

/* Dialogs and their controls */
#define IDD_ABOUTBOX 100
#define IDD_STATUS 102
#define IDC_ERROR_LIST 1002
#define IDC_REVISION_LIST 1003
#define IDC_ERROR_CONFIRM 1004
#define IDC_STATUS_MARK 1005

/* Icon, menus, pictures */
#define IDR_MAINFRAME 128
#define IDR_TRAY_RIGHT 131
#define IDR_TRAY_LEFT 4
#define IDB_PAPER_PATH 112
#define IDB_PAPER_LOAD 113
#define IDB_PAPER_STACK 114
#define IDB_TOP_COVER 115
#define IDB_OUTPUT_TRAY 116

/* Commands */
#define ID_SHOW_STATUS 32775
#define ID_RECHECK_ERRORS 32778
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665

/* Strings */
#define IDS_ABOUTBOX 101
#define IDS_ERROR_FIRST 200 /* 200 + 10 * byte + bit, up to 247 */
#define IDS_PAPER_OUT 220
#define IDS_LABEL_MODEL 300
#define IDS_LABEL_SERIAL 301
#define IDS_LABEL_MANUFACTURED 302
#define IDS_LABEL_HARDWARE 303
#define IDS_LABEL_FIRMWARE 304
#define IDS_LABEL_DRIVER 305
#define IDS_LABEL_WIFI_MAC 306
#define IDS_LABEL_WIRED_MAC 307
#define IDS_APP_TITLE 500
#define IDS_ERROR_DETECTED 501
#define IDS_BUILD_DATE 600
#define IDS_DLL_LOAD_FAILED 700

#endif
