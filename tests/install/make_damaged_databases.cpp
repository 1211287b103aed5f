// Writes the databases that the install checks drive the program with
// beyond the samples:
//
//   make_damaged_databases SAMPLE DIRECTORY
//
// For the man-page check, damaged ones made from a sound sample so that
// only the damage differs: cut.pdb is the sample cut inside its record
// index; index.pdb is its header with a full index of 65535 entries and
// nothing after it. For the completion checks, sound ones whose listing
// holds lines that are not records: notes.pdb, address cards whose notes
// run over several lines, some of them like a record's line or a command
// substitution; label.pdb, memos under a label that holds a line break,
// with unique IDs that differ in their leading zeros.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tests/support/file_io.h"
#include "tests/support/pdb_builder.h"

using namespace pdb_layout;
using namespace record_layout;

namespace {

// Each line of the notes fails one part of a record line's head: the
// marks, the ID's digits, the space and the "(" after them, and a category
// column that closes within the widest label.
PdbDatabase notes() {
  auto card = [](std::string note) {
    return addressData(AddressCard{
        0, {{AddressField::FamilyName, "Tanaka"}, {AddressField::Note, note}}});
  };
  return {"AddressDB",
          {"Unfiled", "Business"},
          {{0, 0x00b001,
            card("Office: 03-1234-5678\n"
                 "Home:   045-987-6543")},
           {1, 0x00b002,
            card("x\n"
                 "-----$(touch ran)\n"
                 "---x 00b003 (Unfiled) \n"
                 "---- 00B004 (Unfiled) \n"
                 "---- 00b005;(Unfiled) \n"
                 "---- 00b006 Unfiled) \n"
                 "---- 00b007 (this text runs past any label")}}};
}

// The second label's break puts what follows it on a line of its own.
PdbDatabase label() {
  return {"MemoDB",
          {"Unfiled", "Work\n-----*;$x) "},
          {{0, 0x013a00, memoData("plan")}, {1, 0x00013a, memoData("call")}}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_damaged_databases SAMPLE DIRECTORY\n");
    return 2;
  }
  try {
    std::string sample = loadFile(argv[1]);
    if (sample.size() < entryOffset(1)) {
      std::fprintf(stderr, "%s: no record index to damage\n", argv[1]);
      return 1;
    }
    std::filesystem::path directory = argv[2];
    constexpr std::size_t FullIndex = 0xFFFF;
    std::string index = sample.substr(0, HeaderSize);
    setWord(index, RecordCountOffset, FullIndex);
    index.append(entryOffset(FullIndex) - HeaderSize + GapSize, '\0');
    saveFile(directory / "cut.pdb", sample.substr(0, entryOffset(0) + 3));
    saveFile(directory / "index.pdb", index);
    saveFile(directory / "notes.pdb", buildPdb(notes()));
    saveFile(directory / "label.pdb", buildPdb(label()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_damaged_databases: %s\n", error.what());
    return 1;
  }
  return 0;
}
