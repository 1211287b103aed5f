// Writes the fuzzer's seed corpus: copies of the database files given on
// the command line, then built databases of each kind whose records reach
// every layout path, and a few damaged ones.
//
//   make_fuzz_seeds DIRECTORY [FILE...]
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/file_io.h"
#include "tests/support/fixtures.h"
#include "tests/support/pdb_builder.h"

using namespace pdb_layout;
using namespace record_layout;
using namespace std::string_literals;

namespace {

std::vector<std::pair<std::string, std::string>> builtSeeds() {
  PdbDatabase toDos = fixtures::builtToDos();
  // Records that stop after the due date, and inside it.
  PdbDatabase cutToDos = toDos;
  cutToDos.records.back().offset.reset();
  cutToDos.records.push_back({0x00, 0x2004, word(NoDueDate)});
  cutToDos.records.push_back({0x00, 0x2005, "\xff"});

  std::string memoBytes = buildPdb(fixtures::builtMemos());
  std::string toDoBytes = buildPdb(toDos);
  std::string addressBytes = buildPdb(fixtures::builtAddresses());

  std::string manyRecords = memoBytes;
  setWord(manyRecords, RecordCountOffset, 0xFFFF);
  std::string pastTheEnd = toDoBytes;
  setByte(pastTheEnd, entryOffset(0), 0x7F);  // The first record's offset.

  return {
      {"built-MemoDB.pdb", memoBytes},
      {"built-ToDoDB.pdb", toDoBytes},
      {"built-AddressDB.pdb", addressBytes},
      {"damaged-index-cut.pdb", addressBytes.substr(0, entryOffset(2) + 3)},
      {"damaged-labels-cut.pdb", memoBytes.substr(0, entryOffset(4) + 100)},
      {"damaged-due-date-cut.pdb", buildPdb(cutToDos)},
      {"damaged-address-head-cut.pdb",
       addressBytes.substr(0, addressBytes.size() - 14)},
      {"damaged-record-count.pdb", manyRecords},
      {"damaged-offset.pdb", pastTheEnd},
      {"unsupported-name.pdb", "DatebookDB\0"s + memoBytes.substr(11)},
      {"lower-case-name.pdb", "memodb"s + memoBytes.substr(6)},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIRECTORY [FILE...]\n");
    return 2;
  }
  try {
    std::filesystem::path directory = argv[1];
    std::filesystem::create_directories(directory);
    for (int i = 2; i < argc; ++i) {
      std::filesystem::path from = argv[i];
      saveFile(directory / from.filename(), loadFile(from));
    }
    for (const auto& [name, bytes] : builtSeeds()) {
      saveFile(directory / name, bytes);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.what());
    return 1;
  }
  return 0;
}
