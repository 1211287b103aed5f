// libFuzzer entry: any bytes as a database file, through the listing and
// the record output, as the command line would run them.
//
// Only ErrorMessage is caught. Any other exception, a sanitizer report, a
// leak or a run that breaks the output's invariants (output_invariants.h)
// ends the run as a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/command_runs.h"
#include "tests/support/fixtures.h"
#include "tests/support/output_invariants.h"
#include "tests/support/pdb_builder.h"

namespace {

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "fuzz_morvex: %s\n", what);
  std::abort();
}

void expectNoFault(const std::string& fault) {
  if (!fault.empty()) {
    finding(fault.c_str());
  }
}

void printOnce(CommandRuns& runs, std::string_view bytes,
               std::uint32_t uniqueID, bool mustBeFound) {
  CommandResult result = runs.print(uniqueID);
  expectNoFault(recordFault(bytes, uniqueID, result.out, result.error));
  if (mustBeFound && result.error == fixtures::notFoundMessage(uniqueID)) {
    finding("a unique ID of the index was not found");
  }
}

// The file's last three bytes as an ID, which may or may not be in it.
std::uint32_t uniqueIDAt(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 16 | std::uint32_t{bytes[1]} << 8 |
         bytes[2];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // One file and one output for the whole run, rewritten for each input.
  static CommandRuns runs;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  runs.hold(bytes);

  std::uint64_t numRecords = recordCount(bytes);
  CommandResult listing = runs.list();
  expectNoFault(listingFault(bytes, listing.out, listing.error));

  // Once the whole index has been read, the first entry's unique ID is
  // there to be found; the other two IDs may or may not be.
  std::vector<PdbEntry> entries = readIndex(bytes);
  bool firstEntryThere = numRecords > 0 && entries.size() == numRecords;
  printOnce(runs, bytes, firstEntryThere ? entries[0].uniqueID : 1,
            firstEntryThere);
  printOnce(runs, bytes, 0, false);
  printOnce(runs, bytes, size >= 3 ? uniqueIDAt(data + size - 3) : 0xFFFFFF,
            false);
  return 0;
}
