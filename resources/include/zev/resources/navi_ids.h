/* ZEVNavi's resource numbers, shared by its own script, its resource libraries and its code:
   one number, one place. */
#ifndef ZEV_RESOURCES_NAVI_IDS_H
#define ZEV_RESOURCES_NAVI_IDS_H

/* The dialog and its controls */
#define IDD_RURORUVIRO_DIALOG 102
#define IDC_CLOSE 8
#define IDC_RADIO_WIFI 1000
#define IDC_RADIO_WIRED 1001
#define IDC_NETWORK_LIST 1002
#define IDC_RESCAN 1003
#define IDC_SSID 1005
#define IDC_SECURITY_KEY 1006
#define IDC_ADDRESS_MODE 1007
#define IDC_IP_ADDRESS 1008
#define IDC_GATEWAY 1009
#define IDC_DNS 1010
#define IDC_NETMASK 1011
#define IDC_CONNECT 1012
#define IDC_DISCONNECT 1013
#define IDC_ADD_PRINTER 1014
#define IDC_PORT_NAME 1015
#define IDC_LABEL_SSID 1016
#define IDC_LABEL_KEY 1017
#define IDC_LABEL_PORT_NAME 1018
#define IDC_LABEL_IP_ADDRESS 1019
#define IDC_LABEL_GATEWAY 1020
#define IDC_LABEL_NETMASK 1021
#define IDC_LABEL_DNS 1022
#define IDC_LABEL_ADDRESS_MODE 1023
#define IDC_WORDMARK 1024
#define IDC_ADMIN_MODE 1025
#define IDC_NOTE 1026

/* Icon and picture */
#define IDR_MAINFRAME 128
#define IDB_WORDMARK 131

/* Messages */
#define IDS_WIFI_CONNECTED 102
#define IDS_WIFI_FAILED 104
#define IDS_WIRED_FAILED 105
#define IDS_WIRED_CONNECTED 106
#define IDS_PRINTER_ADDED 107
#define IDS_PRINTER_ADD_FAILED 108
#define IDS_PORT_ADD_FAILED 110
#define IDS_ENTER_KEY 111
#define IDS_ENTER_SSID 112
#define IDS_SCAN_FAILED 113
#define IDS_INSTALL_PRINTER 114
#define IDS_ENTER_PORT_NAME 115
#define IDS_ENTER_IP_ADDRESS 116
/* Refusals before anything is sent to the printer */
#define IDS_NO_COMMA 117
#define IDS_SETTINGS_TOO_LONG 118
#define IDS_CHOOSE_NETWORK 119
#define IDS_CANNOT_SEND_TEXT 120
/* Registrations refused before any script runs, since their logs could not be trusted */
#define IDS_LOG_FOLDER_NOT_WRITABLE 121
#define IDS_FOLDER_NAME_UNUSABLE 122
#define IDS_COMMAND_TOO_LONG 123
#define IDS_FOLDER_TOO_LONG 124         /* %s: the script folder */
#define IDS_SCRIPTS_NOT_PROTECTED 125   /* %s: the script or folder others may change */
/* The rows of the address choice */
#define IDS_USE_DHCP 200
#define IDS_FIXED_ADDRESS 201
#define IDS_DLL_LOAD_FAILED 700

#endif
