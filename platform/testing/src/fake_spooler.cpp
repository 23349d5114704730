#include "zev/platform/testing/fake_spooler.h"

#include <algorithm>
#include <cstring>

namespace zev::platform::testing {

// Each string counts two bytes per UTF-16 unit plus its terminator, hence the +3; for example,
// names of 4, 5 and 6 units give 136 + 2 * (15 + 3) = 172.
uint32_t FakeSpooler::SizeOf(const PrinterInfo2& p) {
  // A PRINTER_INFO_2 record and its three strings, roughly as Windows packs them.
  return 136 + static_cast<uint32_t>(2 * (p.printer_name.size() + p.port_name.size() +
                                          p.driver_name.size() + 3));
}

// Follows the two-call protocol: a call with no buffer or too small a buffer reports the size of
// all queues in *needed and fails with kErrorInsufficientBuffer, and a retry with cb >= need fills
// entries. Every call's cb is recorded, so a test can check that the retry used the reported size.
bool FakeSpooler::EnumPrinters2(void* buffer, uint32_t cb, uint32_t* needed,
                                std::vector<PrinterInfo2>* entries) {
  ++enum_calls;
  enum_buffer_sizes.push_back(cb);
  entries->clear();
  // fail_enum_size makes only the first call fail, with an error other than the short-buffer one,
  // and it reports no size.
  if (enum_calls == 1 && fail_enum_size) {
    last_error = 5;
    *needed = 0;
    return false;
  }
  uint32_t need = 0;
  for (const auto& q : queues) need += SizeOf(q);
  *needed = need;
  if (buffer == nullptr || cb < need) {
    // With no queues, an empty result succeeds even without a buffer.
    if (need == 0) return true;
    last_error = kErrorInsufficientBuffer;
    return false;
  }
  // Reached only once the buffer is big enough, so the size probe still succeeds and only the
  // filling call fails.
  if (fail_enum_fill) {
    last_error = 1722;
    return false;
  }
  // empty_enum_fill succeeds with no entries although a nonzero size was reported.
  if (!empty_enum_fill) *entries = queues;
  return true;
}

// Every attempted name is logged, failed ones included; the handle is zeroed first, so a failed
// call leaves 0.
bool FakeSpooler::OpenPrinter(std::u16string_view name, Handle* handle) {
  *handle = 0;
  opened_names.emplace_back(name);
  const bool exists = std::any_of(queues.begin(), queues.end(),
                                  [&](const PrinterInfo2& q) { return q.printer_name == name; });
  if (!exists || fail_open.count(std::u16string(name))) {
    last_error = 1801;  // ERROR_INVALID_PRINTER_NAME
    return false;
  }
  // The handle is the 1-based position in handles_, so 0 never names a printer; closing does not
  // remove the entry, so the handle still resolves in GetPrinter2.
  handles_.emplace_back(name);
  *handle = handles_.size();
  ++open_printers;
  return true;
}

bool FakeSpooler::GetPrinter2(Handle handle, void* buffer, uint32_t cb, uint32_t* needed,
                              std::u16string* port_name) {
  // Resolves the handle back to the name it was opened with; a handle of 0 or one never issued
  // makes at() throw.
  const std::u16string& name = handles_.at(handle - 1);
  const auto it = std::find_if(queues.begin(), queues.end(),
                               [&](const PrinterInfo2& q) { return q.printer_name == name; });
  // A queue removed after opening needs 0 bytes, so any buffer passes the size check and the call
  // then fails below.
  const uint32_t need = it == queues.end() ? 0 : SizeOf(*it);
  *needed = need;
  if (buffer == nullptr || cb < need) {
    // fail_get_printer_size replaces the short-buffer error with another code, so the caller's
    // size probe sees an unexpected failure.
    last_error = fail_get_printer_size ? 6 : kErrorInsufficientBuffer;
    return false;
  }
  if (fail_get_printer_fill || it == queues.end()) {
    last_error = 6;
    return false;
  }
  std::memset(buffer, 0xCD, need);  // the caller must not rely on the buffer's content
  *port_name = it->port_name;
  return true;
}

// Closing only decrements the counter, so a negative open_printers shows more closes than opens.
void FakeSpooler::ClosePrinter(Handle) { --open_printers; }

// Stores the host under the port's key as a string whose stored data includes its terminating
// zero, so RegQueryString reports (length + 1) * 2 bytes, for example 12 bytes for a
// five-character host.
void FakeSpooler::SetHostName(std::u16string_view port, std::u16string_view host) {
  std::u16string key =
      u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\";
  key += port;
  std::u16string value(host);
  value.push_back(u'\0');
  registry[key][u"HostName"] = value;
}

long FakeSpooler::RegOpenKeyQuery(std::u16string_view path, Handle* key) {
  opened_keys.emplace_back(path);
  // A path absent from registry returns kErrorFileNotFound without issuing a key; keys are 1-based
  // indexes into keys_, like printer handles.
  if (!registry.count(std::u16string(path))) return kErrorFileNotFound;
  keys_.emplace_back(path);
  *key = keys_.size();
  ++open_keys;
  return 0;
}

long FakeSpooler::RegQueryString(Handle key, std::u16string_view name, char16_t* data,
                                 uint32_t capacity_bytes, uint32_t* bytes_out) {
  // Capacities are logged so a test can see the probe-then-retry sequence.
  query_capacities.push_back(capacity_bytes);
  const auto& values = registry.at(keys_.at(key - 1));
  const auto it = values.find(std::u16string(name));
  if (it == values.end()) return kErrorFileNotFound;
  const uint32_t bytes = static_cast<uint32_t>(it->second.size() * 2);
  *bytes_out = bytes;
  // On kErrorMoreData, *bytes_out already holds the full size for the retry and nothing is copied.
  if (bytes > capacity_bytes) return kErrorMoreData;
  std::memcpy(data, it->second.data(), bytes);
  return 0;
}

void FakeSpooler::RegCloseKey(Handle) { --open_keys; }

bool FakeLocalPort::OpenPort(std::u16string_view name, Handle* port) {
  calls.push_back("OpenPort");
  // The name is stored before the failure check, so a test sees what was asked for even when
  // opening fails; success gives the fixed handle 42.
  port_name = name;
  if (fail_open_port) return false;
  ++open_ports;
  *port = 42;
  return true;
}

bool FakeLocalPort::StartDocPort(Handle, std::u16string_view printer, uint32_t job,
                                 const DocInfo1& doc) {
  calls.push_back("StartDocPort");
  // All arguments are stored before fail_start_doc is checked; open_docs rises only on success.
  printer_name = printer;
  job_id = job;
  doc_name = doc.doc_name;
  output_file = doc.output_file;
  datatype = doc.datatype;
  if (fail_start_doc) return false;
  ++open_docs;
  return true;
}

bool FakeLocalPort::WritePort(Handle, const uint8_t* data, uint32_t size, uint32_t* written) {
  calls.push_back("WritePort");
  if (fail_write) return false;
  // A negative write_accepts accepts everything; otherwise each call takes at most write_accepts
  // bytes, so size 100 with write_accepts 30 reports 30 written and exercises the caller's
  // handling of short writes.
  const uint32_t n = write_accepts < 0 ? size : std::min<uint32_t>(size, write_accepts);
  const std::string bytes(reinterpret_cast<const char*>(data), n);
  this->written += bytes;
  *written = n;
  if (on_write) on_write(bytes);
  return true;
}

bool FakeLocalPort::ReadPort(Handle, uint8_t* data, uint32_t size, uint32_t* read) {
  calls.push_back("ReadPort");
  read_sizes.push_back(size);
  // The hook runs before the queue is consulted, so it can queue reads for this same call.
  if (on_read) {
    const auto hook = on_read;  // the hook may replace itself
    hook();
  }
  *read = 0;
  // An exhausted script reads as success with zero bytes.
  if (reads.empty()) return true;
  Read& r = reads.front();
  if (r.kind == Read::Error) {
    reads.pop_front();
    return false;
  }
  if (r.kind == Read::Empty) {
    reads.pop_front();
    return true;
  }
  // An entry larger than the caller's buffer is served across calls: 10 bytes read with size 4
  // yield 4, 4, then 2, and only then is the entry popped.
  const size_t n = std::min<size_t>(size, r.bytes.size());
  std::memcpy(data, r.bytes.data(), n);
  *read = static_cast<uint32_t>(n);
  r.bytes.erase(0, n);
  if (r.bytes.empty()) reads.pop_front();
  return true;
}

bool FakeLocalPort::EndDocPort(Handle) {
  calls.push_back("EndDocPort");
  // Unlike ClosePort, which decrements unconditionally, this counter never goes below zero.
  if (open_docs > 0) --open_docs;
  return true;
}

bool FakeLocalPort::ClosePort(Handle) {
  calls.push_back("ClosePort");
  --open_ports;
  return true;
}

}  // namespace zev::platform::testing
