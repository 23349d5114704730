/*
 * Simulates the printer's side of the protocol. Feed appends incoming bytes to a per-connection
 * pending buffer and lets TakeCommand cut one recognised or unknown command at a time off its
 * front, queuing the replies built from SimState. The job-data triggers (paper out after N bytes,
 * dropping the connection, paper coming back after a delay) are kept in counters and flags beside
 * the state, and UpdateLocked checks them again on entry to every public member that changes
 * state. All state sits behind mu_, and members ending in Locked expect it to be held. Each public
 * call gathers its change lines under the lock and passes them to on_change only after releasing
 * it.
 */
#include "sim_printer.h"

#include <algorithm>
#include <chrono>
#include <sstream>

namespace zevsim {
namespace {

// Error 16 is the paper-out error: 16 / 8 = 2 and 16 % 8 = 0, so StatusBlockLocked sets bit 0 of
// byte 163 for it.
constexpr int kPaperOutError = 16;
constexpr uint8_t kErrorStateBit = 0x01;
// 0xFD covers every bit except bit 1, so clearing with this mask keeps only bit 1 of state_flags,
// while raising an error sets only bit 0.
constexpr uint8_t kErrorStateMask = 0xFD;  // the bits that report an error state

constexpr char kEsc = 0x1B;
constexpr char kDc1 = 0x11;
// The size of the status reply that StatusBlockLocked builds; the fields it does not fill stay
// zero bytes.
constexpr size_t kStatusSize = 256;
// Every command begins with this word, which is why UnknownLength looks for it to find where the
// next command may start.
constexpr std::string_view kTrip = "TRIP";

// Text longer than the field is cut to the field's width. Callers must pass an offset and width
// that fit inside the block.
void PutField(std::string& block, size_t offset, size_t width, const std::string& text) {
  // Fields need no terminator: a text as wide as the field fills it completely.
  std::copy_n(text.begin(), std::min(width, text.size()), block.begin() + static_cast<long>(offset));
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// True when `s` is a proper prefix of `full`: the command may still be arriving.
bool IsPrefixOf(std::string_view s, std::string_view full) {
  return s.size() < full.size() && full.compare(0, s.size(), s) == 0;
}

// How much of `p` (which begins no known command) is unknown: everything up to the next
// "TRIP", or up to a tail that may be the start of one, so the printer finds its way back
// into the command stream after garbage. Never 0.
size_t UnknownLength(std::string_view p) {
  // The search starts at 1 because p may itself begin with "TRIP" when the rest of a command is
  // malformed; returning 0 would take nothing and stall the loop in Feed.
  const size_t next = p.find(kTrip, 1);
  if (next != std::string_view::npos) return next;
  // With no complete TRIP ahead, this keeps back the longest tail that could begin one: at most
  // three bytes, and never all of p. For example, "abcTR" keeps "TR" and returns 3, and "abc"
  // keeps nothing and returns 3. p must not be empty, or p.size() - 1 would wrap; Feed makes sure
  // it never is.
  for (size_t keep = std::min<size_t>(kTrip.size() - 1, p.size() - 1); keep > 0; --keep)
    if (p.substr(p.size() - keep) == kTrip.substr(0, keep)) return p.size() - keep;
  return p.size();
}

}  // namespace

// Without a clock, the printer reads steady_clock in milliseconds. That clock never goes
// backwards, so changes to the wall clock cannot disturb the paper_back_after_ms timing.
SimPrinter::SimPrinter(SimState state, Clock clock) : state_(std::move(state)), clock_(std::move(clock)) {
  if (!clock_) {
    clock_ = [] {
      return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    };
  }
  // Called without mu_ because no other thread can reach the object while it is still being
  // constructed.
  StartTriggersLocked();
}

uint64_t SimPrinter::Now() const { return clock_(); }

// Resets the per-state triggers. If the state's errors already contain 16, the paper-back timer
// starts so paper_back_after_ms can load the paper again, but halted_ stays false, so HoldsJobData
// does not hold print data because of it.
void SimPrinter::StartTriggersLocked() {
  job_bytes_ = 0;
  halted_ = false;
  paper_out_fired_ = false;
  drop_fired_ = false;
  const bool out = std::find(state_.errors.begin(), state_.errors.end(), kPaperOutError) != state_.errors.end();
  paper_out_since_ = out ? std::optional<uint64_t>(Now()) : std::nullopt;
}

// Error 16 is added only if it is missing, so repeated paper-outs never list it twice.
void SimPrinter::PaperOutLocked() {
  if (std::find(state_.errors.begin(), state_.errors.end(), kPaperOutError) == state_.errors.end())
    state_.errors.push_back(kPaperOutError);
  state_.state_flags = static_cast<uint8_t>(state_.state_flags | kErrorStateBit);
  state_.raw.reset();  // the fields make the block again
  // The timer restarts even when the paper was already out, so the paper returns
  // paper_back_after_ms after the latest run-out.
  paper_out_since_ = Now();
  // From here on HoldsJobData holds print data, as long as the error stays reported.
  halted_ = true;
}

void SimPrinter::PaperInLocked() {
  state_.errors.erase(std::remove(state_.errors.begin(), state_.errors.end(), kPaperOutError),
                      state_.errors.end());
  // The error bits of state_flags are cleared only when no other error remains. For example, with
  // error 5 also listed, the flags keep reporting an error.
  if (state_.errors.empty()) state_.state_flags = static_cast<uint8_t>(state_.state_flags & ~kErrorStateMask);
  paper_out_since_.reset();
}

void SimPrinter::UpdateLocked(std::vector<std::string>& changes) {
  const auto& back = state_.job.paper_back_after_ms;
  // Nothing happens unless a return delay is set and the paper is out. For example, paper out
  // since 1000 with a delay of 5000 is loaded again on the first call at Now() 6000 or later.
  if (!back || !paper_out_since_ || Now() < *paper_out_since_ + *back) return;
  PaperInLocked();
  changes.push_back("the paper is loaded again (after " + std::to_string(*back) + " ms)");
}

// Every public member calls this after releasing mu_, so an on_change handler may call back into
// the printer. std::mutex is not recursive, so calling the handler under the lock would deadlock.
void SimPrinter::Report(const std::vector<std::string>& changes) {
  if (!on_change) return;
  for (const std::string& c : changes) on_change(c);
}

void SimPrinter::Tick() {
  std::vector<std::string> changes;
  {
    std::lock_guard<std::mutex> lock(mu_);
    UpdateLocked(changes);
  }
  Report(changes);
}

// Each trigger fires once per state, guarded by paper_out_fired_ and drop_fired_, and both can
// fire on the same call. For example, with paper_out_after 1000 and two calls of 600 bytes, the
// second call brings job_bytes_ to 1200 and the paper runs out, reported at 1200 job bytes.
JobAction SimPrinter::TakeJobBytes(uint64_t n) {
  std::vector<std::string> changes;
  JobAction action = JobAction::Take;
  {
    std::lock_guard<std::mutex> lock(mu_);
    UpdateLocked(changes);
    job_bytes_ += n;
    const JobConfig& job = state_.job;
    if (job.paper_out_after && !paper_out_fired_ && job_bytes_ >= *job.paper_out_after) {
      paper_out_fired_ = true;
      PaperOutLocked();
      changes.push_back("the paper ran out after " + std::to_string(job_bytes_) + " job bytes");
    }
    if (job.drop_after && !drop_fired_ && job_bytes_ >= *job.drop_after) {
      drop_fired_ = true;
      action = JobAction::Drop;
      changes.push_back("dropping the job's connection after " + std::to_string(job_bytes_) +
                        " job bytes");
    }
  }
  Report(changes);
  return action;
}

bool SimPrinter::HoldsJobData() {
  std::vector<std::string> changes;
  bool holds;
  {
    std::lock_guard<std::mutex> lock(mu_);
    UpdateLocked(changes);
    // All three conditions must hold: an error came while running, an error bit is set, and errors
    // remain listed. Clearing the errors through clear, paper-in or errors with no numbers
    // therefore releases the data, although halted_ stays set.
    holds = halted_ && (state_.state_flags & kErrorStateMask) != 0 && !state_.errors.empty();
  }
  Report(changes);
  return holds;
}

Job SimPrinter::EndJob(std::string bytes, bool complete) {
  std::lock_guard<std::mutex> lock(mu_);
  // Job numbers keep counting past the kept history; once kJobHistoryLimit jobs are kept, the
  // oldest is dropped to make room.
  Job job{++job_count_, std::move(bytes), complete};
  if (jobs_.size() == kJobHistoryLimit) jobs_.pop_front();
  jobs_.push_back(job);
  return job;
}

std::vector<Job> SimPrinter::Jobs() const {
  std::lock_guard<std::mutex> lock(mu_);
  return {jobs_.begin(), jobs_.end()};
}

uint64_t SimPrinter::JobCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return job_count_;
}

std::string SimPrinter::Control(std::string_view line) {
  // Trailing line breaks and blanks are cut, so "status\r\n" from a terminal reads as status.
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
    line.remove_suffix(1);
  // Only the first word picks the command; the branch for that command reads any further words
  // from the same stream.
  std::istringstream in{std::string(line)};
  std::string word;
  in >> word;
  std::vector<std::string> changes;
  std::string answer;
  {
    std::lock_guard<std::mutex> lock(mu_);
    UpdateLocked(changes);
    // describe runs under mu_, so the flags, errors and job count it shows are those at the moment
    // of the answer.
    auto describe = [&] {
      std::string errors;
      for (int e : state_.errors) errors += (errors.empty() ? "" : ",") + std::to_string(e);
      return "state_flags=" + std::to_string(state_.state_flags) + " errors=" +
             (errors.empty() ? "none" : errors) + " jobs=" + std::to_string(job_count_);
    };
    if (word == "paper-out") {
      PaperOutLocked();
      changes.push_back("the paper ran out (control)");
      answer = "ok " + describe();
    } else if (word == "paper-in") {
      PaperInLocked();
      changes.push_back("the paper is loaded again (control)");
      answer = "ok " + describe();
    } else if (word == "errors" || word == "state-flags") {
      std::vector<int> numbers;
      std::string item;
      bool good = true;
      while (in >> item) {
        // Allowing at most three digits keeps stoi far from overflow. Anything else becomes -1,
        // which fails the range check, so a single bad item rejects the whole line and nothing
        // changes.
        const bool digits = !item.empty() && item.size() <= 3 &&
                            std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
        const int n = digits ? std::stoi(item) : -1;
        if (n < 0 || n > (word == "errors" ? 39 : 255)) good = false;
        numbers.push_back(n);
      }
      // state-flags needs exactly one number, while errors may take none at all, which empties the
      // list.
      if (!good || (word == "state-flags" && numbers.size() != 1)) {
        answer = word == "errors" ? "error: errors takes error numbers 0 to 39"
                                  : "error: state-flags takes one number from 0 to 255";
      } else {
        // A raw status would hide the new values, so the block is built from the fields again.
        state_.raw.reset();
        if (word == "errors") {
          state_.errors = numbers;
          // A non-empty list raises bit 0 of the flags; an empty list clears the error bits, as
          // clear does.
          state_.state_flags = static_cast<uint8_t>(numbers.empty() ? state_.state_flags & ~kErrorStateMask
                                                                    : state_.state_flags | kErrorStateBit);
        } else {
          state_.state_flags = static_cast<uint8_t>(numbers[0]);
        }
        // Keeps the paper-back timer in step with error 16: it starts when 16 appears, keeps
        // running while 16 stays, and stops when 16 goes.
        const bool out = std::find(state_.errors.begin(), state_.errors.end(), kPaperOutError) != state_.errors.end();
        if (!out) paper_out_since_.reset();
        else if (!paper_out_since_) paper_out_since_ = Now();
        halted_ = true;  // HoldsJobData: only while the state reports an error
        changes.push_back(describe() + " (control)");
        answer = "ok " + describe();
      }
    } else if (word == "drop-after") {
      std::string n;
      // Thirteen digits stay far below the range of unsigned long long, so stoull cannot throw
      // before the limit check.
      const bool digits = in >> n && !n.empty() && n.size() <= 13 &&
                          std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!digits || std::stoull(n) > kMaxJobBytes) {
        answer = "error: drop-after takes a number of job bytes from 0 to 1099511627776";
      } else {
        state_.job.drop_after = std::stoull(n);
        drop_fired_ = false;
        // job_bytes_ also counts toward paper_out_after, so that count restarts from this command
        // as well.
        job_bytes_ = 0;
        changes.push_back("the next job connection is dropped after " + n + " job bytes (control)");
        answer = "ok " + describe();
      }
    } else if (word == "clear") {
      // halted_ stays set, but HoldsJobData releases the data because no errors remain.
      state_.errors.clear();
      state_.state_flags = static_cast<uint8_t>(state_.state_flags & ~kErrorStateMask);
      paper_out_since_.reset();
      changes.push_back("errors cleared (control)");
      answer = "ok " + describe();
    } else if (word == "status" || word == "jobs") {
      answer = "ok " + describe();
    } else {
      answer = "error: unknown command \"" + word +
               "\" (paper-out, paper-in, errors [N ...], state-flags N, clear, drop-after N, status)";
    }
  }
  Report(changes);
  return answer;
}

std::string SimPrinter::StatusBlockLocked() const {
  // A raw status from the state file replaces everything, including the flags and the error bits.
  if (state_.raw) return *state_.raw;
  std::string block(kStatusSize, '\0');
  PutField(block, 0, 32, state_.model);
  PutField(block, 32, 16, state_.serial);
  PutField(block, 64, 4, state_.year);
  PutField(block, 68, 2, state_.month);
  PutField(block, 70, 2, state_.day);
  PutField(block, 88, 8, state_.firmware);
  PutField(block, 96, 17, state_.wifi_mac);
  PutField(block, 120, 17, state_.wired_mac);
  block[160] = static_cast<char>(state_.state_flags);
  // Each error e in 0..39 sets bit e % 8 of byte 161 + e / 8, so bytes 161 to 165 hold the 40
  // error bits. For example, error 39 sets bit 7 of byte 165.
  for (int e : state_.errors)
    if (e >= 0 && e < 40) block[161 + e / 8] = static_cast<char>(block[161 + e / 8] | (1 << (e % 8)));
  return block;
}

std::string SimPrinter::StatusBlock() const {
  std::lock_guard<std::mutex> lock(mu_);
  return StatusBlockLocked();
}

// Returns how many bytes of p the command used; nullopt leaves them in pending until more arrive.
// Two commands carry data: print-mode has 512 bytes after its 13-byte header (525 in all), and the
// network settings are framed by a length.
std::optional<size_t> SimPrinter::TakeCommand(std::string_view p, FeedResult& out) {
  static const std::string status = std::string("TRIP ") + kEsc + " S 256";
  static const std::string clear = std::string("TRIP ") + kEsc + " \x0c";
  static const std::string scan = std::string("TRIP ") + kEsc + " w L";
  static const std::string net = std::string("TRIP ") + kEsc + " w S ";
  static const std::string mode = std::string("TRIP ") + kDc1 + " S 512 ";

  // Records the command with its exact bytes in both the result and the history, and returns its
  // length for Feed to advance by.
  auto take = [&](const char* name, size_t len) {
    out.commands.push_back({name, std::string(p.substr(0, len))});
    Keep(out.commands.back());
    return len;
  };
  if (StartsWith(p, status)) {
    out.replies.push_back(StatusBlockLocked());
    return take("status", status.size());
  }
  if (StartsWith(p, clear)) {
    // Only the error list and the paper timer are touched here; state_flags and halted_ stay as
    // they are.
    state_.errors.clear();
    paper_out_since_.reset();
    return take("error-clear", clear.size());
  }
  if (StartsWith(p, scan)) {
    out.replies.push_back(WifiScanReplyLocked());
    return take("wifi-scan", scan.size());
  }
  if (StartsWith(p, mode)) {
    if (p.size() < mode.size() + 512) return std::nullopt;
    return take("print-mode", mode.size() + 512);
  }
  // After the 11-byte header come three decimal digits and a blank giving the length. For example,
  // "021 " followed by 21 bytes of text makes 11 + 4 + 21 = 36 bytes. A header not framed this way
  // is taken as unknown rather than waited for.
  if (StartsWith(p, net)) {
    if (p.size() < net.size() + 4) return std::nullopt;
    const std::string_view digits = p.substr(net.size(), 3);
    const bool framed = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                        p[net.size() + 3] == ' ';
    if (!framed) return take("unknown", UnknownLength(p));
    const size_t n = static_cast<size_t>((digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0'));
    const size_t total = net.size() + 4 + n;
    if (p.size() < total) return std::nullopt;
    const std::string text(p.substr(net.size() + 4, n));
    // These two field lists are taken without any reply; every other text gets the 64-byte
    // settings reply.
    if (text == "0,0,0,0,0,0,0,0,0,0,0" || text == "2,0,0,0,0,0,0,0,0,0,0")
      return take("net-reset", total);
    out.replies.push_back(NetSettingsReplyLocked(text));
    return take("net-settings", total);
  }
  // Reached only when p matches no complete header. A p that is still the start of one waits:
  // "TRIP" alone, for example, could still become any of the five commands.
  for (const std::string* known : {&status, &clear, &scan, &net, &mode})
    if (IsPrefixOf(p, *known)) return std::nullopt;  // still arriving
  // Anything else is one unknown command; the printer ignores it.
  return take("unknown", UnknownLength(p));
}

void SimPrinter::Keep(const ReceivedCommand& c) {
  // Only the latest kHistoryLimit commands are kept, while received_count_ counts every one.
  if (history_.size() == kHistoryLimit) history_.pop_front();
  history_.push_back(c);
  ++received_count_;
}

FeedResult SimPrinter::Feed(std::string& pending, std::string_view bytes) {
  std::vector<std::string> changes;
  FeedResult out;
  {
    std::lock_guard<std::mutex> lock(mu_);
    UpdateLocked(changes);  // a status reply shows the paper back once its time has come
    pending.append(bytes);
    size_t used = 0;  // erased once at the end, so a long input costs no repeated copying
    while (used < pending.size()) {
      // TakeCommand never returns 0, so each pass moves used forward and the loop ends. p is never
      // empty here, as UnknownLength requires.
      const auto n = TakeCommand(std::string_view(pending).substr(used), out);
      if (!n) break;
      used += *n;
    }
    pending.erase(0, used);
  }
  Report(changes);
  return out;
}

std::optional<ReceivedCommand> SimPrinter::DropInput(std::string& pending) {
  std::lock_guard<std::mutex> lock(mu_);
  // An empty buffer yields nothing, so a connection that ended between commands records no unknown
  // command.
  if (pending.empty()) return std::nullopt;
  ReceivedCommand c{"unknown", std::move(pending)};
  // A moved-from string is left in an unspecified state, so it is cleared to leave pending empty.
  pending.clear();
  Keep(c);
  return c;
}

std::vector<ReceivedCommand> SimPrinter::Received() const {
  std::lock_guard<std::mutex> lock(mu_);
  return {history_.begin(), history_.end()};
}

uint64_t SimPrinter::ReceivedCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return received_count_;
}

SimState SimPrinter::State() const {
  std::lock_guard<std::mutex> lock(mu_);
  // Returns a copy, so the caller can read it without holding mu_.
  return state_;
}

void SimPrinter::SetState(SimState s) {
  std::lock_guard<std::mutex> lock(mu_);
  state_ = std::move(s);
  // The triggers restart so that the job.* counting begins afresh from the new state.
  StartTriggersLocked();
}

FaultConfig SimPrinter::FaultSettings() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_.fault;
}

}  // namespace zevsim
