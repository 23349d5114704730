// What the simulator's two lines (TCP and the pseudo-terminal) share: feeding what arrives to
// the printer, reporting it, and delivering each reply the way the fault mode says.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "sim_printer.h"
#include "zev/platform/system.h"

namespace zevsim {

class SimLink {
 public:
  // Called for every command received and reply sent, for the console.
  std::function<void(const std::string& line)> on_event;
  // Called for every command received, in order, for the record file.
  std::function<void(const ReceivedCommand& command)> on_command;
  // Called for every print job as its connection ends, for the job files.
  std::function<void(const Job& job)> on_job;

  // Tells the line to wind down without waiting for it (Stop then returns sooner).
  void RequestStop() { stopping_ = true; }

 protected:
  SimLink(SimPrinter& printer, zev::platform::System& system) : printer_(printer), system_(system) {}

  // Feeds `in` (the rest of an earlier command waits in `pending`), reports the commands and
  // delivers the replies through `write` (false: not delivered). `can_close` tells whether the
  // line is a connection the close fault can end; without one it answers nothing. False when
  // the line must close, or a reply could not be delivered. `print_data` (when given) is set
  // when bytes that begin no command arrived.
  bool Handle(std::string& pending, std::string_view in, bool can_close,
              const std::function<bool(const char* data, size_t size)>& write,
              bool* print_data = nullptr);
  // Files a job whose connection ended and reports it.
  void EndJob(std::string bytes, bool complete);
  // Reports and drops a command cut short (its connection is gone, or it stalled).
  void Drop(std::string& pending);
  // Sleeps in short steps so a stop is never held up; false when stopping.
  bool Pause(uint32_t ms);
  void Event(const std::string& line);

  SimPrinter& printer_;
  zev::platform::System& system_;
  std::atomic<bool> stopping_{false};

 private:
  void Took(const ReceivedCommand& command);
  std::mutex event_mu_;
};

}  // namespace zevsim
