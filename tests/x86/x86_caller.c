/* A 32-bit C caller of Grapheltor.dll, the way outside programs bind to it: once through the
 * import library and once through LoadLibraryW/GetProcAddress by the plain export names with
 * WINAPI function types. Each road converts one page and writes its bitmap; the runner compares
 * both with the native library's. A wrong calling convention on either road shows as a wrong
 * status, a crash or a different bitmap.
 * Usage: x86_caller.exe SETTINGS_NO PICTURE LINKED_OUT.bmp LOADED_OUT.bmp
 * The settings file GrapheltorN.xml is read from the folder of this program. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "grapheltor.h"

typedef int(WINAPI* OpenConverterFn)(void** handle, int settingsNo, int openFlags);
typedef void(WINAPI* CloseConverterFn)(void** handle);
typedef int(WINAPI* ReadImageFileWFn)(void* handle, const wchar_t* path);
typedef int(WINAPI* GetGrayScaleBitmapFn)(void* handle, void** bitmap, int bitmapFlags);

/* The whole BMP file: its size stands in the file header (bytes 2..5, little-endian). */
static int WriteBitmap(const void* bitmap, const char* path) {
  const unsigned char* b = (const unsigned char*)bitmap;
  unsigned long size;
  FILE* f;
  if (!b || b[0] != 'B' || b[1] != 'M') {
    fprintf(stderr, "%s: not a BMP block\n", path);
    return 0;
  }
  size = b[2] | (b[3] << 8) | ((unsigned long)b[4] << 16) | ((unsigned long)b[5] << 24);
  f = fopen(path, "wb");
  if (!f || fwrite(b, 1, size, f) != size || fclose(f) != 0) {
    fprintf(stderr, "%s: cannot write\n", path);
    return 0;
  }
  return 1;
}

static int Check(const char* road, const char* step, int status) {
  if (status == GRAPHELTOR_STATUS_SUCCESS) return 1;
  fprintf(stderr, "%s: %s returned %d\n", road, step, status);
  return 0;
}

static int Linked(int settings, const char* picture, const char* out) {
  void* h = NULL;
  void* bitmap = NULL;
  int ok = Check("linked", "OpenConverter", OpenConverter(&h, settings, GRAPHELTOR_OPEN_EXE_FOLDER)) &&
           Check("linked", "ReadImageFileA", ReadImageFileA(h, picture)) &&
           Check("linked", "GetGrayScaleBitmap", GetGrayScaleBitmap(h, &bitmap, 0)) &&
           WriteBitmap(bitmap, out);
  if (h) CloseConverter(&h);
  if (h) {
    fprintf(stderr, "linked: CloseConverter left the handle set\n");
    ok = 0;
  }
  return ok;
}

static FARPROC Find(HMODULE dll, const char* name) {
  FARPROC p = GetProcAddress(dll, name);
  if (!p) fprintf(stderr, "loaded: no export named %s\n", name);
  return p;
}

static int Loaded(int settings, const char* picture, const char* out) {
  wchar_t dll_path[MAX_PATH + 32];
  wchar_t wide_picture[MAX_PATH];
  DWORD n = GetModuleFileNameW(NULL, dll_path, MAX_PATH);
  wchar_t* slash;
  HMODULE dll;
  OpenConverterFn open_converter;
  CloseConverterFn close_converter;
  ReadImageFileWFn read_image;
  GetGrayScaleBitmapFn get_bitmap;
  void* h = NULL;
  void* bitmap = NULL;
  int ok;

  /* The library beside this program, by full path: never a search of other folders. */
  if (n == 0 || n >= MAX_PATH || !(slash = wcsrchr(dll_path, L'\\'))) return 0;
  wcscpy(slash + 1, L"Grapheltor.dll");
  if (!MultiByteToWideChar(CP_ACP, 0, picture, -1, wide_picture, MAX_PATH)) return 0;
  dll = LoadLibraryW(dll_path);
  if (!dll) {
    fprintf(stderr, "loaded: LoadLibraryW failed with error %lu\n", GetLastError());
    return 0;
  }
  open_converter = (OpenConverterFn)(void*)Find(dll, "OpenConverter");
  close_converter = (CloseConverterFn)(void*)Find(dll, "CloseConverter");
  read_image = (ReadImageFileWFn)(void*)Find(dll, "ReadImageFileW");
  get_bitmap = (GetGrayScaleBitmapFn)(void*)Find(dll, "GetGrayScaleBitmap");
  if (!open_converter || !close_converter || !read_image || !get_bitmap) return 0;

  ok = Check("loaded", "OpenConverter", open_converter(&h, settings, GRAPHELTOR_OPEN_EXE_FOLDER)) &&
       Check("loaded", "ReadImageFileW", read_image(h, wide_picture)) &&
       Check("loaded", "GetGrayScaleBitmap", get_bitmap(h, &bitmap, 0)) &&
       WriteBitmap(bitmap, out);
  if (h) close_converter(&h);
  if (h) {
    fprintf(stderr, "loaded: CloseConverter left the handle set\n");
    ok = 0;
  }
  FreeLibrary(dll);
  return ok;
}

int main(int argc, char** argv) {
  int settings, linked, loaded;
  if (argc != 5) {
    fprintf(stderr, "usage: x86_caller SETTINGS_NO PICTURE LINKED_OUT.bmp LOADED_OUT.bmp\n");
    return 2;
  }
  settings = atoi(argv[1]);
  linked = Linked(settings, argv[2], argv[3]);
  loaded = Loaded(settings, argv[2], argv[4]);
  printf("linked %s\nloaded %s\n", linked ? "ok" : "FAIL", loaded ? "ok" : "FAIL");
  return linked && loaded ? 0 : 1;
}
