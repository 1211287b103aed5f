// Writes the damaged databases that the man-page check drives the program
// with, made from a sound sample so that only the damage differs:
//
//   make_damaged_databases SAMPLE DIRECTORY
//
// cut.pdb is the sample cut inside its record index; index.pdb is its
// header with a full index of 65535 entries and nothing after it.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tests/support/file_io.h"
#include "tests/support/pdb_builder.h"

using namespace pdb_layout;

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
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_damaged_databases: %s\n", error.what());
    return 1;
  }
  return 0;
}
