// The database builder.
#include "tests/pdb_builder.h"

#include <algorithm>

namespace {

// Assembles a database file as one string: header, index, gap, application-info block, then the
// data. Offsets follow from the record count alone, so the index can be written before the data is
// complete. The data functions build the records' contents for the caller to put into a PdbRecord.
constexpr std::size_t HeaderSize = 78;
constexpr std::size_t NameSize = 32;
constexpr std::size_t AppInfoOffsetField = 52;
constexpr std::size_t EntrySize = 8;
constexpr std::size_t GapSize = 2;
// Renamed-categories word, 16 labels of 16 bytes, 16 category IDs, the last
// unique ID and a pad byte.
constexpr std::size_t AppInfoSize = 2 + 16 * 16 + 16 + 2;

}  // namespace

std::string word(std::uint16_t value) {
  // The braces make a string of two characters, high byte first: 0x1234 gives 12 34.
  return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string longWord(std::uint32_t value) {
  return word(static_cast<std::uint16_t>(value >> 16)) +
         word(static_cast<std::uint16_t>(value));
}

std::size_t firstRecordOffset(const PdbDatabase& database) {
  // With one record this is 78 + 8 + 2 + 276 = 364.
  return HeaderSize + EntrySize * database.records.size() + GapSize +
         AppInfoSize;
}

std::string buildPdb(const PdbDatabase& database) {
  std::string header(HeaderSize, '\0');
  // Exactly as many bytes are replaced as are put in, so the header keeps its 78 bytes; a name of
  // 32 bytes or more is cut and has no NUL.
  header.replace(0, std::min(database.name.size(), NameSize), database.name,
                 0, NameSize);
  std::size_t appInfo = HeaderSize + EntrySize * database.records.size() +
                        GapSize;
  header.replace(AppInfoOffsetField, 4,
                 longWord(static_cast<std::uint32_t>(appInfo)));
  // The count is a 16-bit field: 65536 records would be written as 0.
  header.replace(76, 2,
                 word(static_cast<std::uint16_t>(database.records.size())));

  std::string index;
  std::string data;
  std::size_t offset = firstRecordOffset(database);
  for (const PdbRecord& record : database.records) {
    // The data is appended only after this, so its size so far is where this record begins. A
    // given offset changes the entry alone; the data still goes in its usual place.
    std::uint32_t at =
        record.offset.value_or(static_cast<std::uint32_t>(offset + data.size()));
    index += longWord(at);
    // Attributes 0x41 with ID 0x13a7 give 0x410013A7. The mask keeps a wider ID out of the
    // attributes.
    index += longWord(std::uint32_t{record.attributes} << 24 |
                      (record.uniqueID & 0xFFFFFF));
    data += record.data;
  }

  std::string info(AppInfoSize, '\0');
  for (std::size_t i = 0; i < database.labels.size() && i < 16; ++i) {
    const std::string& label = database.labels[i];
    // Skips the two-byte word, then 16 bytes for each earlier label. As many bytes go in as come
    // out, so the later slots stay in place.
    info.replace(2 + 16 * i, std::min<std::size_t>(label.size(), 16), label,
                 0, 16);
    info[2 + 256 + i] = static_cast<char>(i);
  }
  return header + index + std::string(GapSize, '\0') + info + data;
}

std::string memoData(std::string_view text) {
  return std::string(text) + '\0';
}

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

std::uint16_t dueDate(int year, int month, int day) {
  // 15 January 2000 is 96 << 9 | 1 << 5 | 15, or 0xC02F. Nothing is range-checked: a day above 31
  // would run into the month's bits.
  return static_cast<std::uint16_t>((year - 1904) << 9 | month << 5 | day);
}

void setByte(std::string& bytes, std::size_t offset, std::uint8_t value) {
  // An offset past the end throws instead of writing outside the string.
  bytes.at(offset) = static_cast<char>(value);
}
