// Writes the damaged databases that the man-page check drives the program
// with, made from a sound sample so that only the damage differs:
//
//   make_damaged_databases SAMPLE DIRECTORY
//
// cut.pdb is the sample cut inside its record index; index.pdb is its
// header with a full index of 65535 entries and nothing after it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/pdb_builder.h"

using namespace pdb_layout;

namespace {

bool save(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_damaged_databases SAMPLE DIRECTORY\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string sample{std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>()};
  if (sample.size() < entryOffset(1)) {
    std::fprintf(stderr, "%s: no record index to damage\n", argv[1]);
    return 1;
  }
  std::string directory = argv[2];
  constexpr std::size_t FullIndex = 0xFFFF;
  std::string index = sample.substr(0, HeaderSize);
  setWord(index, RecordCountOffset, FullIndex);
  index.append(entryOffset(FullIndex) - HeaderSize + GapSize, '\0');
  if (!save(directory + "/cut.pdb", sample.substr(0, entryOffset(0) + 3)) ||
      !save(directory + "/index.pdb", index)) {
    std::fprintf(stderr, "cannot write into %s\n", argv[2]);
    return 1;
  }
  return 0;
}
