// The C interface. No exception leaves through an export; every handle is checked for null
// before use, and out-parameters are checked before they are written.
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>
#include <string>

#include "converter.h"
#include "grapheltor.h"
#include "os.h"
#include "status.h"
#include "trace.h"

using grapheltor::LibOpenCV;
using grapheltor::LibOpenCVEx;

namespace {

// Paths handed to the file functions are limited to this many bytes, terminator included.
constexpr std::size_t kMaxPath = 260;

// A plain cast: nothing checks what the handle points to.
LibOpenCV* Converter(void* handle) { return static_cast<LibOpenCV*>(handle); }

// The interactive converter behind handle, or null for a null or batch handle.
LibOpenCVEx* Interactive(void* handle) {
  if (!handle) return nullptr;
  LibOpenCV* c = Converter(handle);
  // Only a converter reporting IsInteractive() == 1, as made by OpenConverterUI, is cast to
  // LibOpenCVEx.
  return c->IsInteractive() == 1 ? static_cast<LibOpenCVEx*>(c) : nullptr;
}

// Logs the prefix and status name, then returns the status unchanged so it can wrap a return.
int Traced(const char* prefix, int status) {
  grapheltor::trace::Line(prefix + grapheltor::StatusName(status), true);
  return status;
}

// Any exception from f becomes GRAPHELTOR_STATUS_ERROR.
template <class F>
int Guarded(F&& f) {
  try {
    return f();
  } catch (...) {
    return GRAPHELTOR_STATUS_ERROR;
  }
}

int ReadFileNarrow(void* handle, const char* path) {
  if (!handle) return GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE;
  // A null path reports FILENOTFOUND, the same status as a missing file.
  if (!path) return GRAPHELTOR_STATUS_FILENOTFOUND;
  return Guarded([&] { return Converter(handle)->LoadFile(path); });
}

int ReadFileWide(void* handle, const wchar_t* path) {
  if (!handle) return GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE;
  std::string narrow;
  // A path that cannot be converted to a narrow string within kMaxPath bytes is reported as
  // FILENOTFOUND.
  if (!path || !grapheltor::os::WidePathToNarrow(path, narrow, kMaxPath))
    return GRAPHELTOR_STATUS_FILENOTFOUND;
  return Guarded([&] { return Converter(handle)->LoadFile(narrow); });
}

}  // namespace

extern "C" {

// Settings load first and Initialise runs only if they succeed. *handle is written only on full
// success; otherwise the new converter is destroyed and *handle keeps its old value.
GRAPHELTOR_API int GRAPHELTOR_CALL OpenConverter(void** handle, int settingsNo, int openFlags) {
  int status;
  if (!handle) return Traced("OpenConverter status=", GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE);
  try {
    LibOpenCV* c = new LibOpenCV();
    status = grapheltor::LoadSettings(settingsNo, openFlags, c->settings_);
    if (status == GRAPHELTOR_STATUS_SUCCESS) status = c->Initialise();
    if (status == GRAPHELTOR_STATUS_SUCCESS) {
      *handle = c;
    } else {
      c->Destroy();
    }
  } catch (const std::bad_alloc&) {
    status = GRAPHELTOR_STATUS_ERROR;
  } catch (...) {
    status = GRAPHELTOR_STATUS_ERROR;
  }
  // Tracing has its own try so a failing trace cannot throw out of the export.
  try {
    Traced("OpenConverter status=", status);
  } catch (...) {
  }
  return status;
}

GRAPHELTOR_API int GRAPHELTOR_CALL OpenConverterUI(void** handle) {
  if (!handle) return GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE;
  return Guarded([&] {
    // The interactive converter loads no settings, and its Initialise result is ignored.
    LibOpenCV* c = new LibOpenCVEx();
    c->Initialise();
    *handle = c;
    return GRAPHELTOR_STATUS_SUCCESS;
  });
}

GRAPHELTOR_API void GRAPHELTOR_CALL CloseConverter(void** handle) {
  try {
    grapheltor::trace::Line("CloseConverter", true);
    // A null pointer or a null *handle is tolerated; the trace is closed either way.
    if (handle && *handle) {
      Converter(*handle)->Destroy();
      *handle = nullptr;
    }
    grapheltor::trace::Close();
  } catch (...) {
  }
}

GRAPHELTOR_API int GRAPHELTOR_CALL ReadImageFileA(void* handle, const char* path) {
  // Tracing runs inside Guarded, so a failing trace yields GRAPHELTOR_STATUS_ERROR.
  return Guarded([&] { return Traced("ReadImageFile status=", ReadFileNarrow(handle, path)); });
}

GRAPHELTOR_API int GRAPHELTOR_CALL ReadImageFileW(void* handle, const wchar_t* path) {
  return Guarded([&] { return Traced("ReadImageFile status=", ReadFileWide(handle, path)); });
}

GRAPHELTOR_API int GRAPHELTOR_CALL ReadImageBytes(void* handle, const char* data, int length) {
  if (!handle) return GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE;
  return Guarded([&] {
    // The inner Guarded lets an exception from LoadBytes still be traced, as
    // GRAPHELTOR_STATUS_ERROR.
    const int status = Guarded([&] { return Converter(handle)->LoadBytes(data, length); });
    return Traced("ReadImageBytes status=", status);
  });
}

GRAPHELTOR_API int GRAPHELTOR_CALL ReadImageA4FixSize(void* handle, const wchar_t* path) {
  return Guarded([&] {
    const int status = ReadFileWide(handle, path);
    if (status != GRAPHELTOR_STATUS_SUCCESS) return status;
    // Runs only after a successful load, and this path writes no trace.
    return Converter(handle)->FitSourceToA4();
  });
}

GRAPHELTOR_API int GRAPHELTOR_CALL SetAdjustmentParameter(void* handle, double originX,
                                                          double originY, double xAxis,
                                                          double yAxisLeft, double yAxisRight) {
  if (!handle) return GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE;
  return Guarded([&] {
    return Converter(handle)->SetAdjustment(originX, originY, xAxis, yAxisLeft, yAxisRight);
  });
}

GRAPHELTOR_API int GRAPHELTOR_CALL SetEdgeDetectionParamerter(void* handle, double threshold1,
                                                              double threshold2, int dilateCount,
                                                              int lineColour, int edgeFlags) {
  if (!handle) return GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE;
  return Guarded([&] {
    return Converter(handle)->SetEdgeDetection(threshold1, threshold2, dilateCount, lineColour,
                                               edgeFlags);
  });
}

GRAPHELTOR_API int GRAPHELTOR_CALL GetGrayScaleBitmap(void* handle, void** bitmap,
                                                      int bitmapFlags) {
  // A null handle here gives GRAPHELTOR_STATUS_ERROR, not INVALID_HANDLE_VALUE.
  if (!handle) return GRAPHELTOR_STATUS_ERROR;
  return Guarded([&] {
    int status = GRAPHELTOR_STATUS_ERROR;
    if (bitmap) status = Guarded([&] { return Converter(handle)->GrayScaleBitmap(bitmap, bitmapFlags); });
    return Traced("GetGrayScaleBitmap status=", status);
  });
}

// Uses std::free, so only malloc-family pointers or null may be passed.
GRAPHELTOR_API void GRAPHELTOR_CALL ReleaseGrayScaleBitmap(void* bitmap) { std::free(bitmap); }

GRAPHELTOR_API int GRAPHELTOR_CALL GetSrcBitmap(void* handle, void** bitmap) {
  // Batch handles are refused as invalid, as in every interactive-only export below.
  LibOpenCVEx* c = Interactive(handle);
  if (!c) return GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE;
  if (!bitmap) return GRAPHELTOR_STATUS_ERROR;
  return Guarded([&] { return c->SrcBitmap(bitmap); });
}

GRAPHELTOR_API int GRAPHELTOR_CALL GetBinBitmap(void* handle, int lower, int upper,
                                                void** bitmap) {
  LibOpenCVEx* c = Interactive(handle);
  if (!c) return GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE;
  if (!bitmap) return GRAPHELTOR_STATUS_ERROR;
  return Guarded([&] { return c->BinBitmap(lower, upper, bitmap); });
}

GRAPHELTOR_API int GRAPHELTOR_CALL GetPixelHistogram(void* handle, int** histogram, int* count) {
  LibOpenCVEx* c = Interactive(handle);
  if (!c) return GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE;
  if (!histogram || !count) return GRAPHELTOR_STATUS_ERROR;
  return Guarded([&] { return c->PixelHistogram(histogram, count); });
}

GRAPHELTOR_API int GRAPHELTOR_CALL Labeling(void* handle, const void* bitmapFile) {
  LibOpenCVEx* c = Interactive(handle);
  if (!c) return GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE;
  return Guarded([&] { return c->Label(bitmapFile); });
}

GRAPHELTOR_API int GRAPHELTOR_CALL GetAreaPreview(void* handle) {
  // Only reports whether the handle is interactive.
  return Interactive(handle) ? GRAPHELTOR_STATUS_SUCCESS : GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE;
}

}  // extern "C"
