// Nothing thrown inside the plug-in may reach the driver's code that called it: every entry
// point (COM method, item callback, page procedure, export) runs its body through Guarded,
// which reports the exception (DIAG_EXCEPTION with the source file and line) and answers
// the call's failure value instead.
#pragma once
#include <source_location>
#include <utility>

namespace zev::oemui {

class Zev80uiModule;

// Reports an exception caught at `where`; never throws (a report that cannot be made is lost).
void ReportException(Zev80uiModule* m,
                     const std::source_location& where = std::source_location::current()) noexcept;

template <class Fn>
auto Guarded(Zev80uiModule* m, decltype(std::declval<Fn&>()()) failure, Fn&& body,
             const std::source_location& where = std::source_location::current()) noexcept
    -> decltype(std::declval<Fn&>()()) {
  try {
    return body();
  } catch (...) {
    ReportException(m, where);
    return failure;
  }
}

}  // namespace zev::oemui
