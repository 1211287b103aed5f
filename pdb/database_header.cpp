// Kind detection and the category labels.
#include "pdb/database_header.h"

#include <cstddef>
#include <cstring>

#include "base/error_message.h"

namespace {

constexpr std::size_t NameBytesRead = 16;

struct KnownName {
  const char* name;
  DatabaseKind kind;
};
constexpr KnownName KnownNames[] = {
    {"MemoDB", DatabaseKind::Memo},
    {"ToDoDB", DatabaseKind::ToDo},
    {"AddressDB", DatabaseKind::Address},
};

// ASCII only: a byte above 0x7F is never folded, whatever the locale.
char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

bool equalIgnoringASCIICase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (lowerASCII(*a) != lowerASCII(*b)) {
      return false;
    }
  }
  return *a == *b;
}

}  // namespace

DatabaseKind kindOfName(const char* name) {
  for (const KnownName& known : KnownNames) {
    if (equalIgnoringASCIICase(name, known.name)) {
      return known.kind;
    }
  }
  return DatabaseKind::Unsupported;
}

DatabaseKind detectKind(InputFile& file) {
  // One byte more than is read, so that the name always ends in a NUL; a
  // name of 16 bytes without one matches no known name anyway.
  char name[NameBytesRead + 1] = {};
  for (std::size_t i = 0; i < NameBytesRead; ++i) {
    int c = file.getByte();
    if (c == InputFile::EndOfFile) {
      return DatabaseKind::Unsupported;
    }
    if (c == 0) {
      break;
    }
    name[i] = static_cast<char>(c);
  }
  return kindOfName(name);
}

std::string_view CategoryLabels::label(int category) const {
  const unsigned char* slot = slots[category];
  const void* nul = std::memchr(slot, 0, CategorySlotSize);
  std::size_t length = nul ? static_cast<std::size_t>(
                                 static_cast<const unsigned char*>(nul) - slot)
                           : CategorySlotSize;
  return {reinterpret_cast<const char*>(slot), length};
}

CategoryLabels readCategoryLabels(InputFile& file) {
  // The gap and the renamed-categories word; a short read here shows up in
  // the label block that follows.
  unsigned char skipped[4];
  file.read(skipped, sizeof skipped);
  CategoryLabels labels;
  if (file.read(&labels.slots[0][0], sizeof labels.slots) !=
      sizeof labels.slots) {
    throw UnexpectedEOF();
  }
  return labels;
}
