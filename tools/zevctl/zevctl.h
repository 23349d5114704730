// zevctl: the command-line front. Each command adds itself to the parser through one of the
// functions below; main.cpp lists them in the order a user meets them.
#pragma once
#include <CLI/CLI.hpp>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace zevctl {

// Exit codes: 0 the exchange or job succeeded, 1 it failed (one line on stderr), 2 usage.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The work a parsed subcommand asks for; set from the subcommand's callback.
using Action = std::function<int()>;

void AddStatusCommand(CLI::App& app, Action& action);
void AddClearCommand(CLI::App& app, Action& action);
void AddPrintModeCommand(CLI::App& app, Action& action);
void AddPrintersCommand(CLI::App& app, Action& action);
void AddWifiScanCommand(CLI::App& app, Action& action);
void AddNetSetCommand(CLI::App& app, Action& action);
void AddNetResetCommand(CLI::App& app, Action& action);
void AddWatchCommand(CLI::App& app, Action& action);
void AddRegisterCommand(CLI::App& app, Action& action);
#ifdef ZEVCTL_WITH_GRAPHELTOR
void AddConvertCommand(CLI::App& app, Action& action);
void AddPreviewCommand(CLI::App& app, Action& action);
#endif

// Prints "zevctl: <message>" on stderr and returns kExitFailed.
int Fail(const std::string& message);
// The same for a usage error found after parsing; returns kExitUsage.
int UsageError(const std::string& message);

// Text that came from outside (a printer's status fields, network names from the radio,
// queue names) made safe for a terminal: control characters, which could move the cursor,
// retitle or clear the window, become '?'.
std::string TerminalText(std::string_view utf8);

}  // namespace zevctl
