// zevctl: the command-line front. Every source file of this folder may add subcommands
// through a static Registrar, so command groups stay in files of their own.
#pragma once
#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace zevctl {

// Exit codes: 0 the exchange or job succeeded, 1 it failed (one line on stderr), 2 usage.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The work a parsed subcommand asks for; set from the subcommand's callback.
using Action = std::function<int()>;
using RegisterFn = void (*)(CLI::App& app, Action& action);

std::vector<RegisterFn>& Registry();

struct Registrar {
  explicit Registrar(RegisterFn fn) { Registry().push_back(fn); }
};

// Prints "zevctl: <message>" on stderr and returns kExitFailed.
int Fail(const std::string& message);

}  // namespace zevctl
