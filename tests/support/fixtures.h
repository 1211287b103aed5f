// Test data that more than one test needs, written once: the messages, the
// usage text, the worked examples of each kind, and built databases whose
// records reach every layout path. The tests, the sweeps and the fuzz
// target's seeds share them.
#ifndef MORVEX_TESTS_SUPPORT_FIXTURES_H_
#define MORVEX_TESTS_SUPPORT_FIXTURES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/pdb_builder.h"

namespace fixtures {

extern const std::string EOFMessage;
extern const std::string UnsupportedMessage;
extern const std::string AllocationMessage;
// The six or more hexadecimal digits of |uniqueID| and "no such UID.".
std::string notFoundMessage(std::uint32_t uniqueID);

// What too few arguments write to standard error, with this build's version.
extern const std::string UsageText;

// Shift_JIS texts of the address book: the written forms and readings of
// the worked example's card, the labels it shows, and the line that opens
// a reading.
extern const std::string Yamada;
extern const std::string YamadaReading;
extern const std::string Taro;
extern const std::string TaroReading;
extern const std::string FamilyNameLabel;
extern const std::string GivenNameLabel;
extern const std::string ReadingPrefix;

// A database of one kind with what the listing writes for it, and the text
// that the record output writes for one of its records.
struct WorkedExample {
  std::string fileName;  // "MemoDB.pdb", "ToDoDB.pdb", "AddressDB.pdb".
  std::string bytes;
  std::string listing;
  std::uint32_t uniqueID;
  std::string record;
};

// A memo, three to-dos (a due date and a note; neither; done, with a note)
// and an address card with readings, two phones and a note.
const std::vector<WorkedExample>& workedExamples();

// A database of each kind whose records reach every layout path: empty
// texts, several lines, records without bytes, a last record that runs to
// the end of the file, readings, phone kinds without labels, flags beyond
// the 19 fields.
PdbDatabase builtMemos();
PdbDatabase builtToDos();
PdbDatabase builtAddresses();

}  // namespace fixtures

#endif  // MORVEX_TESTS_SUPPORT_FIXTURES_H_
