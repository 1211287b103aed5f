// libFuzzer entry: any bytes as a database file, through the listing and
// the record output, as the command line would run them.
//
// Only ErrorMessage is caught. Any other exception, a sanitizer report, a
// leak or a run that breaks the output's invariants (output_invariants.h)
// ends the run as a finding.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_message.h"
#include "base/input_file.h"
#include "commands/list_records.h"
#include "commands/print_record.h"
#include "tests/support/captured_output.h"
#include "tests/support/fixtures.h"
#include "tests/support/output_invariants.h"
#include "tests/support/pdb_builder.h"

namespace {

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "fuzz_morvex: %s\n", what);
  std::abort();
}

// One file for the whole run, rewritten for each input: the commands open a
// path, as the dispatcher does, and /proc/self/fd/N is one without a name on
// disk.
class DatabaseFile {
 public:
  DatabaseFile() : fd_(memfd_create("database.pdb", MFD_CLOEXEC)) {
    if (fd_ < 0) {
      finding("memfd_create failed");
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }

  void hold(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(fd_, 0) != 0) {
      finding("ftruncate failed");
    }
    std::size_t done = 0;
    while (done < size) {
      ssize_t n =
          pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) {
        finding("pwrite failed");
      }
      done += static_cast<std::size_t>(n);
    }
  }

  // Each command gets the file freshly opened, at its start.
  int open() const {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      finding("cannot open the memfd");
    }
    return fd;
  }

 private:
  int fd_;
  std::string path_;
};

// Runs |command| on the file, freshly opened, into the emptied output;
// returns the message it raised, "" when none.
template <typename Command>
std::string runOnce(const DatabaseFile& database, CapturedOutput& output,
                    Command command) {
  InputFile file(database.open());
  output.clear();
  try {
    command(file, output.out());
  } catch (const ErrorMessage& error) {
    return error.message;
  }
  return "";
}

void expectNoFault(const std::string& fault) {
  if (!fault.empty()) {
    finding(fault.c_str());
  }
}

void printOnce(const DatabaseFile& database, CapturedOutput& output,
               std::string_view bytes, std::uint32_t uniqueID,
               bool mustBeFound) {
  std::string message =
      runOnce(database, output, [uniqueID](InputFile& file, OutputFile& out) {
        printRecord(file, uniqueID, out);
      });
  expectNoFault(recordFault(bytes, uniqueID, output.text(), message));
  if (mustBeFound && message == fixtures::notFoundMessage(uniqueID)) {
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
  static DatabaseFile database;
  static CapturedOutput output;
  database.hold(data, size);

  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::uint64_t numRecords = recordCount(bytes);
  std::string message = runOnce(database, output, listRecords);
  expectNoFault(listingFault(bytes, output.text(), message));

  // Once the whole index has been read, the first entry's unique ID is
  // there to be found; the other two IDs may or may not be.
  std::vector<PdbEntry> entries = readIndex(bytes);
  bool firstEntryThere = numRecords > 0 && entries.size() == numRecords;
  printOnce(database, output, bytes, firstEntryThere ? entries[0].uniqueID : 1,
            firstEntryThere);
  printOnce(database, output, bytes, 0, false);
  printOnce(database, output, bytes,
            size >= 3 ? uniqueIDAt(data + size - 3) : 0xFFFFFF, false);
  return 0;
}
