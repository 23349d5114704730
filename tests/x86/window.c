/* A 32-bit start that draws: user32 and the common controls, as the x86 programs with windows
   need them. */
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
int main(void) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
  BOOL cc = InitCommonControlsEx(&icc);
  HWND w = CreateWindowExW(0, L"BUTTON", L"x86", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, NULL, NULL, NULL, NULL);
  HWND lv = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD, 0, 0, 100, 50, w, NULL, NULL, NULL);
  printf("common controls %d, window %p, list view %p\n", cc, (void *)w, (void *)lv);
  DestroyWindow(w);
  return w && lv ? 0 : 1;
}
