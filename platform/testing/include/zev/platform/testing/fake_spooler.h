// Scripted spooler and local port monitor for tests on any platform.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zev/platform/local_port.h"
#include "zev/platform/spooler.h"

namespace zev::platform::testing {

// Print queues and registry values held in memory; every call can be made to fail.
class FakeSpooler final : public Spooler {
 public:
  explicit FakeSpooler(PortNaming naming = PortNaming::Windows) : naming_(naming) {}
  PortNaming naming() const override { return naming_; }

  bool EnumPrinters2(void* buffer, uint32_t cb, uint32_t* needed,
                     std::vector<PrinterInfo2>* entries) override;
  bool OpenPrinter(std::u16string_view name, Handle* handle) override;
  bool GetPrinter2(Handle handle, void* buffer, uint32_t cb, uint32_t* needed,
                   std::u16string* port_name) override;
  void ClosePrinter(Handle handle) override;
  uint32_t LastError() override { return last_error; }
  long RegOpenKeyQuery(std::u16string_view path, Handle* key) override;
  long RegQueryString(Handle key, std::u16string_view name, char16_t* data,
                      uint32_t capacity_bytes, uint32_t* bytes_out) override;
  void RegCloseKey(Handle key) override;

  void AddQueue(std::u16string name, std::u16string port, std::u16string driver = u"KorvaDelin") {
    queues.push_back({std::move(name), std::move(port), std::move(driver)});
  }
  // The HostName value of a Standard TCP/IP port, stored with its terminating zero.
  void SetHostName(std::u16string_view port, std::u16string_view host);

  std::vector<PrinterInfo2> queues;
  // Registry: key path -> value name -> the stored characters (terminator included when stored).
  std::map<std::u16string, std::map<std::u16string, std::u16string>> registry;

  // Failure switches.
  bool fail_enum_size = false;   // the size query fails with an error other than a short buffer
  bool fail_enum_fill = false;   // the second enumeration fails
  bool empty_enum_fill = false;  // the second enumeration succeeds with no entries
  std::set<std::u16string> fail_open;  // OpenPrinter fails for these names
  bool fail_get_printer_size = false;   // GetPrinter's size query fails (not a short buffer)
  bool fail_get_printer_fill = false;
  uint32_t last_error = 0;

  // Observations.
  int enum_calls = 0;
  std::vector<uint32_t> enum_buffer_sizes;
  int open_printers = 0;  // opened and not yet closed
  int open_keys = 0;
  std::vector<std::u16string> opened_names;
  std::vector<std::u16string> opened_keys;
  std::vector<uint32_t> query_capacities;

 private:
  static uint32_t SizeOf(const PrinterInfo2& p);
  PortNaming naming_;
  std::vector<std::u16string> handles_;  // printer handle - 1 -> name
  std::vector<std::u16string> keys_;
};

// A local port whose every call answers from a script; unset answers succeed.
class FakeLocalPort final : public LocalPortMonitor {
 public:
  struct Read {
    enum Kind { Data, Empty, Error } kind = Data;
    std::string bytes;
  };

  bool LoadLibrary() override { calls.push_back("LoadLibrary"); return !fail_load; }
  bool FindInitializePrintMonitor2() override {
    calls.push_back("GetProcAddress");
    return !fail_proc;
  }
  bool OpenRegistryRoot() override {
    calls.push_back("OpenRegistryRoot");
    if (fail_registry_root) return false;
    root_open_ = true;
    return true;
  }
  bool RegistryRootOpen() const override { return root_open_; }
  void CloseRegistryRoot() override { calls.push_back("CloseRegistryRoot"); root_open_ = false; }
  bool InitializePrintMonitor2() override {
    calls.push_back("InitializePrintMonitor2");
    monitor_ = !fail_init;
    return monitor_;
  }
  void ForgetMonitor() override { monitor_ = false; }

  bool OpenPort(std::u16string_view port_name, Handle* port) override;
  bool StartDocPort(Handle port, std::u16string_view printer_name, uint32_t job_id,
                    const DocInfo1& doc) override;
  bool WritePort(Handle port, const uint8_t* data, uint32_t size, uint32_t* written) override;
  bool ReadPort(Handle port, uint8_t* data, uint32_t size, uint32_t* read) override;
  bool EndDocPort(Handle port) override;
  bool ClosePort(Handle port) override;

  bool monitor_ready() const { return monitor_; }
  // Queues the reply pieces one ReadPort call each; an exhausted script reads empty.
  void Script(std::initializer_list<Read> reads) { this->reads.insert(this->reads.end(), reads); }

  bool fail_load = false, fail_proc = false, fail_registry_root = false, fail_init = false;
  bool fail_open_port = false, fail_start_doc = false, fail_write = false;
  int write_accepts = -1;  // bytes a write takes; -1 all
  std::deque<Read> reads;
  // Called after each write with the bytes written: lets a test act as the printer.
  std::function<void(const std::string&)> on_write;
  // Called at the start of each ReadPort: lets a test re-enter the transport.
  std::function<void()> on_read;

  std::vector<std::string> calls;  // names of the calls in order
  std::string written;
  std::vector<uint32_t> read_sizes;
  std::u16string port_name, printer_name, doc_name, output_file, datatype;
  uint32_t job_id = 0;
  int open_ports = 0, open_docs = 0;

 private:
  bool root_open_ = false;
  bool monitor_ = false;
};

}  // namespace zev::platform::testing
