/* Grapheltor: turns a picture into an 8-bit gray raster prepared for tactile printing.
 *
 * Plain C interface: undecorated exported functions, untyped handles, signed status results.
 * Every bitmap handed out is a complete 8-bit gray BMP file in one block (1078-byte header and
 * palette, rows bottom-up, stride a multiple of 4). It stays owned by the converter until the
 * same export is called again on that converter or the converter is closed, except the raw-mode
 * bitmap of GetGrayScaleBitmap, which the caller gives back with ReleaseGrayScaleBitmap.
 * The library takes no locks: callers serialise calls that share a process. */
#ifndef GRAPHELTOR_H
#define GRAPHELTOR_H

#include <stddef.h>

#ifdef _WIN32
#include <windows.h>
#define GRAPHELTOR_CALL WINAPI
#if defined(GRAPHELTOR_BUILDING)
#define GRAPHELTOR_API __declspec(dllexport)
#else
#define GRAPHELTOR_API __declspec(dllimport)
#endif
#else
#define GRAPHELTOR_CALL
#if defined(GRAPHELTOR_BUILDING)
#define GRAPHELTOR_API __attribute__((visibility("default")))
#else
#define GRAPHELTOR_API
#endif
#endif

#define GRAPHELTOR_STATUS_SUCCESS 0
#define GRAPHELTOR_STATUS_READXML_ERROR 1
#define GRAPHELTOR_STATUS_FILENOTFOUND 2
#define GRAPHELTOR_STATUS_READIMAGE_ERROR 3
#define GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE 4
#define GRAPHELTOR_STATUS_ERROR (-1)

/* The name of a status code as the trace log writes it; NULL for a value outside the list. */
static inline const char* GrapheltorStatusName(int status) {
  switch (status) {
    case GRAPHELTOR_STATUS_SUCCESS: return "GRAPHELTOR_STATUS_SUCCESS";
    case GRAPHELTOR_STATUS_READXML_ERROR: return "GRAPHELTOR_STATUS_READXML_ERROR";
    case GRAPHELTOR_STATUS_FILENOTFOUND: return "GRAPHELTOR_STATUS_FILENOTFOUND";
    case GRAPHELTOR_STATUS_READIMAGE_ERROR: return "GRAPHELTOR_STATUS_READIMAGE_ERROR";
    case GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE: return "GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE";
    case GRAPHELTOR_STATUS_ERROR: return "GRAPHELTOR_STATUS_ERROR";
    default: return 0;
  }
}

/* OpenConverter openFlags: bit 0 looks for the settings file beside the calling executable. */
#define GRAPHELTOR_OPEN_EXE_FOLDER 0x1
/* GetGrayScaleBitmap bitmapFlags: bit 0 returns the source image without correction. */
#define GRAPHELTOR_BITMAP_RAW 0x1

#ifdef __cplusplus
extern "C" {
#endif

/* Converter lifecycle. */
GRAPHELTOR_API int GRAPHELTOR_CALL OpenConverter(void** handle, int settingsNo, int openFlags);
GRAPHELTOR_API int GRAPHELTOR_CALL OpenConverterUI(void** handle);
GRAPHELTOR_API void GRAPHELTOR_CALL CloseConverter(void** handle);

/* Image acquisition. */
GRAPHELTOR_API int GRAPHELTOR_CALL ReadImageFileA(void* handle, const char* path);
GRAPHELTOR_API int GRAPHELTOR_CALL ReadImageFileW(void* handle, const wchar_t* path);
GRAPHELTOR_API int GRAPHELTOR_CALL ReadImageBytes(void* handle, const char* data, int length);
#ifdef _WIN32
GRAPHELTOR_API int GRAPHELTOR_CALL ReadImageDC(void* handle, HDC dc, int width, int height);
#endif
GRAPHELTOR_API int GRAPHELTOR_CALL ReadImageA4FixSize(void* handle, const wchar_t* path);

/* Parameters (millimetres; thresholds and flags of the edge step). */
GRAPHELTOR_API int GRAPHELTOR_CALL SetAdjustmentParameter(void* handle, double originX,
                                                          double originY, double xAxis,
                                                          double yAxisLeft, double yAxisRight);
GRAPHELTOR_API int GRAPHELTOR_CALL SetEdgeDetectionParamerter(void* handle, double threshold1,
                                                              double threshold2, int dilateCount,
                                                              int lineColour, int edgeFlags);

/* Conversion. */
GRAPHELTOR_API int GRAPHELTOR_CALL GetGrayScaleBitmap(void* handle, void** bitmap,
                                                      int bitmapFlags);
/* Gives back a bitmap that GetGrayScaleBitmap returned in raw mode; null is ignored. */
GRAPHELTOR_API void GRAPHELTOR_CALL ReleaseGrayScaleBitmap(void* bitmap);

/* Interactive converters (OpenConverterUI) only. */
GRAPHELTOR_API int GRAPHELTOR_CALL GetSrcBitmap(void* handle, void** bitmap);
GRAPHELTOR_API int GRAPHELTOR_CALL GetBinBitmap(void* handle, int lower, int upper,
                                                void** bitmap);
GRAPHELTOR_API int GRAPHELTOR_CALL GetPixelHistogram(void* handle, int** histogram, int* count);
GRAPHELTOR_API int GRAPHELTOR_CALL Labeling(void* handle, const void* bitmapFile);
GRAPHELTOR_API int GRAPHELTOR_CALL GetAreaPreview(void* handle);

#ifdef __cplusplus
}
#endif

#endif /* GRAPHELTOR_H */
