// A pseudo-terminal whose slave side stands for a printer's serial line (POSIX only).
#pragma once
#include <atomic>
#include <memory>
#include <string>

namespace zev::platform {

class PseudoTerminal {
 public:
  virtual ~PseudoTerminal() = default;
  // The slave device (for example /dev/pts/3).
  virtual const std::string& slave_path() const = 0;
  // Waits up to timeout_ms for bytes from the slave side; appends what arrived. False on a
  // failed read (the terminal is gone).
  virtual bool Read(std::string& out, int timeout_ms) = 0;
  // Writes every byte towards the slave side; false when that fails, when the slave side has
  // taken nothing for a second, or as soon as *stop turns true (a stop is never held up by a
  // reader that does not read).
  virtual bool Write(const std::string& bytes, const std::atomic<bool>* stop = nullptr) = 0;
};

// Opens a pseudo-terminal in raw mode (no echo, no line editing) and makes `link` a symbolic
// link to its slave side, replacing an existing symbolic link but never another file. The
// link is removed again when the object goes. Null with a reason where it cannot be made
// (always on Windows).
std::unique_ptr<PseudoTerminal> OpenPseudoTerminal(const std::string& link, std::string* error);

}  // namespace zev::platform
