// The invariants of the commands' output.
#include "tests/support/output_invariants.h"

#include "commands/list_records.h"
#include "commands/print_record.h"
#include "tests/support/fixtures.h"
#include "tests/support/pdb_builder.h"

using fixtures::EOFMessage;
using fixtures::UnsupportedMessage;

// The checks run in order and the first broken one is returned. EOFMessage passes even with lines
// already in |out|, since a listing may get partway before the bytes run out.
std::string listingFault(std::string_view file, std::string_view out,
                         std::string_view error) {
  if (!error.empty() && error != EOFMessage && error != UnsupportedMessage) {
    return "the listing raised an unexpected message: " + std::string(error);
  }
  if (error == UnsupportedMessage && !out.empty()) {
    return "the listing wrote before refusing the database";
  }
  // Every record's texts come from its own stretch of the file.
  if (out.size() > file.size() + recordCount(file) * ListingLineOverhead) {
    // The allowance counts the records the header claims, not those present. Below 78 bytes
    // recordCount gives 0, so a 50-byte file allows 50 bytes of output.
    return "the listing wrote more than the file and its lines' overhead";
  }
  return "";
}

std::string recordFault(std::string_view file, std::uint32_t uniqueID,
                        std::string_view out, std::string_view error) {
  if (!error.empty() && error != EOFMessage && error != UnsupportedMessage &&
      error != fixtures::notFoundMessage(uniqueID)) {
    return "the record output raised an unexpected message: " +
           std::string(error);
  }
  // Stricter than the listing: here even EOFMessage must come with an empty |out|. Past this
  // check, a non-empty |out| means that no error was raised.
  if (!error.empty() && !out.empty()) {
    return "the record output wrote before it raised: " + std::string(error);
  }
  if (out.size() > file.size() + RecordTextOverhead) {
    return "the record output wrote more than the file holds";
  }
  return "";
}
