// What every run of the two commands must meet, whatever bytes the file
// holds: the sweeps check it for every cut and every damaged byte, the fuzz
// target for every input. Each check returns "" when the run met it, else
// what the run broke.
#ifndef MORVEX_TESTS_SUPPORT_OUTPUT_INVARIANTS_H_
#define MORVEX_TESTS_SUPPORT_OUTPUT_INVARIANTS_H_

#include <cstdint>
#include <string>
#include <string_view>

// The listing of |file| wrote |out| and raised |error| ("" when none). It
// may raise only that the file ends early or is of another kind, writes
// nothing before refusing the kind, and writes at most the file's bytes
// plus a line's overhead for each record that the header counts.
std::string listingFault(std::string_view file, std::string_view out,
                         std::string_view error);

// The record text of |uniqueID| in |file| wrote |out| and raised |error|.
// It may raise only those two messages or that the ID is not there, writes
// nothing before any of them, and writes at most the file's bytes plus the
// text's overhead.
std::string recordFault(std::string_view file, std::uint32_t uniqueID,
                        std::string_view out, std::string_view error);

#endif  // MORVEX_TESTS_SUPPORT_OUTPUT_INVARIANTS_H_
