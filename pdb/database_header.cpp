// Kind detection and the category labels.
#include "pdb/database_header.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/error_message.h"

namespace {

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
  // The loop ends at the first NUL of either name, so this holds only when both end together:
  // "MemoDB" against "MemoDBx" compares NUL with 'x' and fails.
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

DatabaseKind kindOfHead(std::span<const unsigned char> head) {
  head = head.first(std::min(head.size(), NameBytesRead));
  // Without a NUL the name is cut off, or of 16 bytes, which no known name
  // is.
  if (!std::memchr(head.data(), 0, head.size())) {
    return DatabaseKind::Unsupported;
  }
  // The NUL found above lies within the head, so the comparison cannot run past its end.
  return kindOfName(reinterpret_cast<const char*>(head.data()));
}

// Reads byte by byte and stops at the NUL, so a file that ends right after its name still has its
// kind detected. One that ends sooner leaves no NUL and counts as unsupported.
DatabaseKind detectKind(InputFile& file) {
  file.seek(0);
  unsigned char head[NameBytesRead];
  std::size_t length = 0;
  while (length < NameBytesRead) {
    int c = file.getByte();
    if (c == InputFile::EndOfFile) {
      break;
    }
    head[length++] = static_cast<unsigned char>(c);
    if (c == 0) {
      break;
    }
  }
  return kindOfHead({head, length});
}

// The view points into this object's slots and must not outlive it. A slot filled without a NUL
// gives a label of the full CategorySlotSize bytes.
std::string_view CategoryLabels::label(int category) const {
  const unsigned char* slot = slots[category];
  const void* nul = std::memchr(slot, 0, CategorySlotSize);
  std::size_t length = nul ? static_cast<std::size_t>(
                                 static_cast<const unsigned char*>(nul) - slot)
                           : CategorySlotSize;
  return {reinterpret_cast<const char*>(slot), length};
}

// The labels follow the index, so their place depends on the record count: a wrong count would
// read other bytes as labels. The slots are kept raw, and a file that ends within them raises
// UnexpectedEOF.
CategoryLabels readCategoryLabels(InputFile& file, std::size_t recordCount) {
  // Past the gap and the renamed-categories word.
  file.seek(IndexOffset + recordCount * EntrySize + 4);
  CategoryLabels labels;
  if (file.read(&labels.slots[0][0], sizeof labels.slots) !=
      sizeof labels.slots) {
    throw UnexpectedEOF();
  }
  return labels;
}
