// The database builder and the container reader of the test side.
#include "tests/support/pdb_builder.h"

#include <algorithm>
#include <stdexcept>

#include "tests/support/test_platform.h"

using namespace pdb_layout;
using namespace record_layout;

namespace {

void checkInside(std::string_view bytes, std::size_t offset,
                 std::size_t width) {
  // Compares by subtraction, since offset + width could wrap round for a huge offset; the first
  // test keeps the subtraction from wrapping.
  if (offset > bytes.size() || bytes.size() - offset < width) {
    throw std::out_of_range("a number past the end of the bytes");
  }
}

void setNumber(std::string& bytes, std::size_t offset, std::size_t width,
               std::uint32_t value) {
  checkInside(bytes, offset, width);
  // Fills from the last byte back, lowest byte first: 0x1234 in two bytes puts 0x34 at offset + 1,
  // then 0x12 at offset.
  for (std::size_t i = width; i-- > 0; value >>= 8) {
    bytes[offset + i] = static_cast<char>(value);
  }
}

std::uint32_t numberAt(std::string_view bytes, std::size_t offset,
                       std::size_t width) {
  checkInside(bytes, offset, width);
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed, and would
    // overwrite the higher bytes.
    value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
  }
  return value;
}

}  // namespace

std::string word(std::uint16_t value) {
  return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string longWord(std::uint32_t value) {
  return word(static_cast<std::uint16_t>(value >> 16)) +
         word(static_cast<std::uint16_t>(value));
}

std::size_t firstRecordOffset(const PdbDatabase& database) {
  // For three records: 78 + 3 * 8 = 102 ends the index, the gap makes 104, and the 276-byte block
  // makes 380.
  return entryOffset(database.records.size()) + GapSize + AppInfoSize;
}

std::string buildPdb(const PdbDatabase& database) {
  std::string header(HeaderSize, '\0');
  // Replaces as many bytes as it copies, so the header keeps its size: a longer name is cut to 32
  // bytes and then has no NUL.
  header.replace(0, std::min(database.name.size(), NameSize), database.name, 0,
                 NameSize);
  std::size_t appInfo = entryOffset(database.records.size()) + GapSize;
  setLong(header, AppInfoOffsetField, static_cast<std::uint32_t>(appInfo));
  setWord(header, RecordCountOffset,
          static_cast<std::uint16_t>(database.records.size()));

  std::string index;
  std::string data;
  std::size_t offset = firstRecordOffset(database);
  for (const PdbRecord& record : database.records) {
    // An offset given by the record changes its entry alone: the data is still appended, and later
    // records are placed as usual.
    std::uint32_t at = record.offset.value_or(
        static_cast<std::uint32_t>(offset + data.size()));
    index += longWord(at);
    // Attributes 0x81 and ID 0x1234567 give 0x81234567: the mask keeps an ID over 24 bits out of
    // the attributes byte.
    index += longWord(std::uint32_t{record.attributes} << 24 |
                      (record.uniqueID & UniqueIDMask));
    data += record.data;
  }

  std::string info(AppInfoSize, '\0');
  for (std::size_t i = 0; i < database.labels.size() && i < LabelCount; ++i) {
    const std::string& label = database.labels[i];
    info.replace(RenamedCategoriesSize + LabelSize * i,
                 std::min(label.size(), LabelSize), label, 0, LabelSize);
    // Each label given gets its own index as category ID, in the bytes after the 16 labels; the
    // other IDs stay 0.
    info[RenamedCategoriesSize + LabelCount * LabelSize + i] =
        static_cast<char>(i);
  }
  return header + index + std::string(GapSize, '\0') + info + data;
}

std::string memoData(std::string_view text) { return std::string(text) + '\0'; }

std::string toDoData(std::uint16_t due, std::uint8_t priority,
                     std::string_view description, std::string_view note) {
  return word(due) + static_cast<char>(priority) + std::string(description) +
         '\0' + std::string(note) + '\0';
}

std::string addressData(std::uint32_t phoneLabels, std::uint32_t fieldFlags,
                        const std::vector<std::string>& texts,
                        std::uint8_t companyOffset) {
  std::string data = longWord(phoneLabels) + longWord(fieldFlags);
  data += static_cast<char>(companyOffset);
  for (const std::string& text : texts) {
    data += text;
    data += '\0';
  }
  return data;
}

std::string addressData(const AddressCard& card) {
  std::uint32_t flags = 0;
  std::vector<std::string> texts;
  std::size_t companyOffset = 0;
  std::size_t at = 0;
  // The map yields the fields in ascending order, so the texts follow the order of their flag
  // bits, whatever order the caller filled them in.
  for (const auto& [field, text] : card.fields) {
    flags |= 1u << static_cast<unsigned>(field);
    if (field == AddressField::Company) {
      // After a family name "Abe", 4 bytes with its NUL, the company begins at 4 and 5 is stored;
      // the added 1 leaves 0 to mean no company.
      companyOffset = at + 1;
    }
    texts.push_back(text);
    at += text.size() + 1;
  }
  return addressData(
      card.phoneLabels, flags, texts,
      static_cast<std::uint8_t>(companyOffset > 0xFF ? 0 : companyOffset));
}

std::uint32_t record_layout::phoneLabels(const std::array<unsigned, 5>& kinds,
                                         unsigned shown) {
  std::uint32_t word = 0;
  for (std::size_t n = 0; n < kinds.size(); ++n) {
    // The first phone takes the lowest four bits: kinds {7, 1, 0, 0, 0} with shown 1 give
    // 0x100017, as five kinds fill the 20 bits below |shown|.
    word |= (kinds[n] & 0xF) << 4 * n;
  }
  return word | shown << 20;
}

std::string withReading(std::string_view written, std::string_view reading) {
  return std::string(written) + ReadingSeparator + std::string(reading);
}

std::string sjis(std::string_view utf8) { return fromUTF8(utf8, "SHIFT_JIS"); }

std::string cp1252(std::string_view utf8) { return fromUTF8(utf8, "CP1252"); }

std::uint16_t dueDate(int year, int month, int day) {
  // Seven bits of years since 1904, four of month, five of day: 15 March 2004 gives 100 << 9 | 3
  // << 5 | 15 = 0xC86F. Nothing is checked, so the caller keeps to the years 1904 to 2031.
  return static_cast<std::uint16_t>((year - 1904) << 9 | month << 5 | day);
}

void setByte(std::string& bytes, std::size_t offset, std::uint8_t value) {
  setNumber(bytes, offset, 1, value);
}

void setWord(std::string& bytes, std::size_t offset, std::uint16_t value) {
  setNumber(bytes, offset, 2, value);
}

void setLong(std::string& bytes, std::size_t offset, std::uint32_t value) {
  setNumber(bytes, offset, 4, value);
}

std::uint16_t wordAt(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(numberAt(bytes, offset, 2));
}

std::uint32_t longAt(std::string_view bytes, std::size_t offset) {
  return numberAt(bytes, offset, 4);
}

std::size_t recordCount(std::string_view bytes) {
  return bytes.size() >= HeaderSize ? wordAt(bytes, RecordCountOffset) : 0;
}

std::vector<PdbEntry> readIndex(std::string_view bytes) {
  // Tested first, as the unsigned subtraction would wrap for a file shorter than the header. The
  // division drops a partial entry: 20 bytes of index hold two whole ones.
  std::size_t whole =
      bytes.size() < IndexOffset ? 0 : (bytes.size() - IndexOffset) / EntrySize;
  std::size_t count = std::min(recordCount(bytes), whole);
  std::vector<PdbEntry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = entryOffset(i);
    entries.push_back(
        {longAt(bytes, at),
         static_cast<std::uint8_t>(bytes[at + EntryAttributesOffset]),
         longAt(bytes, at + EntryAttributesOffset) & UniqueIDMask});
  }
  return entries;
}
