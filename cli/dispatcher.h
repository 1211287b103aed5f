// The front end: checks the command line, opens the database, runs one
// command and turns every outcome into at most one line on standard error
// and an exit status.
#ifndef MORVEX_CLI_DISPATCHER_H_
#define MORVEX_CLI_DISPATCHER_H_

#include <cstdint>

// What the parent sees of a run; a host tells a usage error and a database
// that cannot be opened from every other outcome by these alone.
enum ExitStatus {
  ExitSuccess = 0,
  ExitUsage = -1,     // The parent sees 255.
  ExitNotOpened = 1,  // The database cannot be opened.
  ExitReported = 2,   // Any other line written to standard error.
};

// Runs `morvex v FILE`, `morvex e FILE UID` or `morvex p FILE UID` and
// returns the exit status.
int dispatch(int argc, char** argv);

// The UID argument as an unsigned hexadecimal number taken to 32 bits:
// leading white space, a sign, a 0x prefix, then digits up to the first
// other character; no digits give 0 and a value beyond 32 bits 0xFFFFFFFF.
std::uint32_t parseUniqueID(const char* text);

#endif  // MORVEX_CLI_DISPATCHER_H_
