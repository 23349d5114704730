#include <cstdio>
#include <iostream>

#include "zevctl.h"

namespace zevctl {

std::vector<RegisterFn>& Registry() {
  static std::vector<RegisterFn> fns;
  return fns;
}

int Fail(const std::string& message) {
  std::cerr << "zevctl: " << message << "\n";
  return kExitFailed;
}

}  // namespace zevctl

int main(int argc, char** argv) {
  CLI::App app{"zevctl - talk to a KorvaDelin printer and convert pictures for it"};
  app.require_subcommand(1);
  zevctl::Action action;
  for (auto fn : zevctl::Registry()) fn(app, action);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? 0 : zevctl::kExitUsage;
  }
  if (!action) return zevctl::kExitUsage;
  try {
    return action();
  } catch (const std::exception& e) {
    return zevctl::Fail(e.what());
  }
}
