// The limits and the seccomp programs of the child's faults.
#include "tests/support/fault_injection.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace {

// The architecture whose system calls failWhen filters; 0 where it knows
// none.
#if defined(__x86_64__)
constexpr std::uint32_t FilteredArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t FilteredArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t FilteredArchitecture = 0;
#endif

// Where the |index|th argument of a system call, or its low half, lies for
// a filter's load.
constexpr std::uint32_t lowHalfOfArgument(int index) {
  return static_cast<std::uint32_t>(
      offsetof(seccomp_data, args) + index * sizeof(std::uint64_t) +
      (std::endian::native == std::endian::big ? sizeof(std::uint32_t) : 0));
}

// Makes the system call |number| fail with |error| from here on, the exec
// included, whenever |test| refuses it: statements on its arguments that
// end in a jump over one statement to refuse and to the next to allow. A
// filter of the system calls leaves the binary as it ships; it is built
// without allocating, as the fork requires.
bool failWhen(long number, std::initializer_list<sock_filter> test, int error) {
  constexpr std::size_t Head = 6;
  constexpr std::size_t MostTested = 8;
  if (FilteredArchitecture == 0 || test.size() > MostTested) {
    return false;
  }
  sock_filter program[Head + MostTested + 2] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FilteredArchitecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(number), 1,
               0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_filter* end = std::copy(test.begin(), test.end(), program + Head);
  *end++ = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  *end++ = BPF_STMT(BPF_RET | BPF_K,
                    SECCOMP_RET_ERRNO |
                        (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA));
  sock_fprog filter = {static_cast<unsigned short>(end - program), program};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Makes every open(2) with O_TMPFILE fail with |error|, as on a file system
// that has no unnamed files.
bool refuseUnnamedFiles(int error) {
  // The C library opens every file with openat, whose flags are its third
  // argument; O_TMPFILE lies in their low half.
  return failWhen(
      __NR_openat,
      {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, lowHalfOfArgument(2)),
       // O_TMPFILE holds the bit of O_DIRECTORY, which alone is no refusal.
       BPF_STMT(BPF_ALU | BPF_AND | BPF_K, O_TMPFILE),
       BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, O_TMPFILE, 1, 0)},
      error);
}

// Makes Landlock's first call, which asks for its ABI, fail with |error|,
// as where the kernel has none; true at once when |error| is 0.
bool refuseLandlock(int error) {
  return error == 0 || failWhen(__NR_landlock_create_ruleset,
                                {BPF_STMT(BPF_JMP | BPF_JA | BPF_K, 1)}, error);
}

// Makes the calls that |call| names fail; true at once when it names none.
bool failSystemCall(const RunOptions::FailingCall& call) {
  if (call.error == 0) {
    return true;
  }
  // Only the standard three stay open, so that the numbers are known.
  if (::close_range(STDERR_FILENO + 1, ~0u, 0) != 0) {
    return false;
  }
  // The descriptor is the first argument.
  return failWhen(call.number,
                  {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, lowHalfOfArgument(0)),
                   BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K,
                            static_cast<std::uint32_t>(call.descriptor), 1, 0)},
                  call.error);
}

bool setLimit(int resource, std::size_t bytes) {
  const rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  return bytes == 0 || ::setrlimit(resource, &limit) == 0;
}

}  // namespace

bool injectFaults(const RunOptions& options) {
  return setLimit(RLIMIT_DATA, options.dataLimit) &&
         setLimit(RLIMIT_AS, options.addressSpaceLimit) &&
         setLimit(RLIMIT_STACK, options.stackLimit) &&
         setLimit(RLIMIT_FSIZE, options.fileSizeLimit) &&
         (options.unnamedFileError == 0 ||
          refuseUnnamedFiles(options.unnamedFileError)) &&
         refuseLandlock(options.landlockError) &&
         failSystemCall(options.failingCall);
}

bool systemCallsCanBeFiltered() { return FilteredArchitecture != 0; }
