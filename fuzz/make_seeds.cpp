// Writes the fuzzer's seed corpus: copies of the database files given on
// the command line, then built databases of each kind whose records reach
// every layout path, and a few damaged ones.
//
//   make_fuzz_seeds DIRECTORY [FILE...]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/pdb_builder.h"

using namespace pdb_layout;
using namespace std::string_literals;

namespace {

std::vector<std::pair<std::string, std::string>> builtSeeds() {
  PdbDatabase memos{"MemoDB",
                    {"Unfiled", "Business", "Sixteen-bytes-xy"},
                    {{0x40, 0x1001, memoData("First line\nsecond line")},
                     {0x92, 0x1002, memoData("")},
                     // No bytes: the same offset as the next, as a
                     // handheld leaves a deleted record.
                     {0xc0, 0x1003, ""},
                     {0x02, 0x1004, "no terminator"}}};

  PdbDatabase toDos{
      "ToDoDB",
      {"Unfiled", "Work"},
      {{0x41, 0x2001, toDoData(dueDate(2026, 12, 24), 0x81, "Done", "a note")},
       {0x00, 0x2002, toDoData(0xFFFF, 5, "Two\nlines", "")},
       {0x00, 0x2003, toDoData(dueDate(1904, 0, 0), 0x7f, "", "\n")}}};
  // Records that stop after the due date, and inside it.
  PdbDatabase cutToDos = toDos;
  cutToDos.records.push_back({0x00, 0x2004, word(0xFFFF)});
  cutToDos.records.push_back({0x00, 0x2005, "\xff"});

  std::vector<std::string> allFields;
  for (int i = 0; i < 19; ++i) {
    allFields.push_back("f" + std::to_string(i));
  }
  allFields[0] =
      "\x8e\x52\x93\x63\x01\x82\xe2\x82\xdc\x82\xbe";  // 山田, やまだ
  allFields[1] = "\x01reading only";
  allFields[18] = "note\nsecond line";
  PdbDatabase addresses{
      "AddressDB",
      {"\x96\xa2\x95\xaa\x97\xde"},  // 未分類
      {{0x40, 0x3001, addressData(0xFEDCBA98, 0x7FFFF, allFields, 5)},
       {0x41, 0x3002,
        addressData(0x71, 1u << 3 | 1u << 4 | 1u << 18,
                    {"03-111", "090-333", "call"})},
       {0x00, 0x3003, addressData(0, 0, {})},
       {0x00, 0x3004, addressData(0, 0xFFF80003, {"a\x01r\x01s"})}}};

  std::string memoBytes = buildPdb(memos);
  std::string toDoBytes = buildPdb(toDos);
  std::string addressBytes = buildPdb(addresses);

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

void save(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

std::string load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
      save(directory / from.filename(), load(from));
    }
    for (const auto& [name, bytes] : builtSeeds()) {
      save(directory / name, bytes);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.what());
    return 1;
  }
  return 0;
}
