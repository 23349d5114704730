/*
 * Builds the zevctl command line and parses it; the chosen subcommand's callback stores its work
 * in action. main then runs that work and turns parse errors and thrown exceptions into exit
 * codes.
 */
#include <exception>

#include "zevctl.h"

#ifndef ZEVCTL_VERSION
#define ZEVCTL_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  CLI::App app{"zevctl - talk to a KorvaDelin printer and convert pictures for it"};
  app.set_version_flag("--version", "zevctl " ZEVCTL_VERSION);
  // Exactly one subcommand is required; giving none is a parse error.
  app.require_subcommand(1);
  zevctl::Action action;
  // In the order a user meets them: the printer first, its network setup, then pictures.
  zevctl::AddStatusCommand(app, action);
  zevctl::AddClearCommand(app, action);
  zevctl::AddPrintModeCommand(app, action);
  zevctl::AddWatchCommand(app, action);
  zevctl::AddPrintersCommand(app, action);
  zevctl::AddWifiScanCommand(app, action);
  zevctl::AddNetSetCommand(app, action);
  zevctl::AddNetResetCommand(app, action);
  zevctl::AddRegisterCommand(app, action);
#ifdef ZEVCTL_WITH_GRAPHELTOR
  zevctl::AddConvertCommand(app, action);
  zevctl::AddPreviewCommand(app, action);
#endif
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    // app.exit prints the help, the version or the error; only a nonzero result becomes the usage
    // exit code.
    return rc == 0 ? 0 : zevctl::kExitUsage;
  }
  // action stays empty when no subcommand callback ran.
  if (!action) return zevctl::kExitUsage;
  try {
    return action();
  } catch (const std::exception& e) {
    return zevctl::Fail(e.what());
  }
}
