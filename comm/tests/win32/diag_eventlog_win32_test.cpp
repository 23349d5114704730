// The real event log and registry (run under Wine): the first message of a process
// registers the source key, later ones leave the registry alone.
#include <windows.h>

#include <gtest/gtest.h>

#include "zev/comm/diag.h"
#include "zev/platform/eventlog.h"
#include "zev/platform/system.h"

namespace zev::comm {
namespace {

constexpr wchar_t kKey[] =
    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\zadavovavudu";

std::wstring ReadString(const wchar_t* name, DWORD* type) {
  wchar_t buf[600] = {};
  DWORD size = sizeof buf;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kKey, name, RRF_RT_ANY | RRF_NOEXPAND, type, buf, &size) !=
      ERROR_SUCCESS)
    return L"<missing>";
  return buf;
}

TEST(DiagEventLogWin32, FirstMessageRegistersTheSource) {
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
  DiagLog diag(kSourceNotify, platform::NativeEventLog(), platform::NativeSystem());
  diag.WriteDiagEvent(DIAG_ENTRY, u"TrayTest() entry.");

  DWORD type = 0;
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  EXPECT_EQ(ReadString(L"EventMessageFile", &type), std::wstring(exe));
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
  DWORD types = 0;
  DWORD size = sizeof types;
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, kKey, L"TypesSupported", RRF_RT_REG_DWORD, nullptr,
                         &types, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(types, 7u);

  // A later message does not register again: a deleted key stays deleted.
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey), ERROR_SUCCESS);
  diag.WriteDiagEvent(DIAG_LEAVE, u"TrayTest() leave.");
  EXPECT_EQ(ReadString(L"TypesSupported", &type), L"<missing>");
}

}  // namespace
}  // namespace zev::comm
