// The faults that a run of the built binary meets, set up in the child
// between the fork and the exec: resource limits, and system calls that a
// seccomp filter makes fail. Async-signal-safe calls only, and nothing
// allocated, as the fork requires.
#ifndef MORVEX_TESTS_SUPPORT_FAULT_INJECTION_H_
#define MORVEX_TESTS_SUPPORT_FAULT_INJECTION_H_

#include "tests/support/process_runner.h"

// Sets the limits and the failing calls that |options| ask for, in this
// process and for what it execs; false when one cannot be had.
bool injectFaults(const RunOptions& options);

// Whether the filter knows the system calls of this architecture: those of
// x86-64 and arm64.
bool systemCallsCanBeFiltered();

#endif  // MORVEX_TESTS_SUPPORT_FAULT_INJECTION_H_
