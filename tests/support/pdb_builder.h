// Builds database files byte for byte from readable parts, for the tests,
// the shipped samples, the fuzzer's seeds and the benchmark, and reads the
// container back. A damaged file is a good one edited afterwards: cut it
// with substr, or change a number with setByte, setWord or setLong.
//
// Outside pdb/, this is the one place that knows where the container keeps
// its numbers.
#ifndef MORVEX_TESTS_SUPPORT_PDB_BUILDER_H_
#define MORVEX_TESTS_SUPPORT_PDB_BUILDER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The container's layout. The names live in a namespace of their own so
// that a file may use them beside the reader's constants of the same names.
namespace pdb_layout {

// The header: the NUL-padded name, the application-info offset, and the
// record count in its last two bytes; the index follows it directly.
constexpr std::size_t HeaderSize = 78;
constexpr std::size_t NameSize = 32;
constexpr std::size_t AppInfoOffsetField = 52;
constexpr std::size_t RecordCountOffset = 76;
constexpr std::size_t IndexOffset = HeaderSize;

// An index entry: the data offset, then the attributes byte and the 24-bit
// unique ID, which share a long.
constexpr std::size_t EntrySize = 8;
constexpr std::size_t EntryAttributesOffset = 4;
constexpr std::uint32_t UniqueIDMask = 0xFFFFFF;
// The attributes byte: the marks in its high four bits, the category in
// its low four.
constexpr std::uint8_t DeleteMark = 0x80;
constexpr std::uint8_t DirtyMark = 0x40;
constexpr std::uint8_t BusyMark = 0x20;
constexpr std::uint8_t SecretMark = 0x10;

// After the index: the gap, then the application-info block, which opens
// with the renamed-categories word and the 16 labels of 16 bytes.
constexpr std::size_t GapSize = 2;
constexpr std::size_t RenamedCategoriesSize = 2;
constexpr std::size_t LabelCount = 16;
constexpr std::size_t LabelSize = 16;
// The labels begin this far past the last index entry; the reader takes
// them from there, whatever the header's application-info offset says.
constexpr std::size_t LabelsAfterIndex = GapSize + RenamedCategoriesSize;
// From the end of the index to the end of the labels.
constexpr std::size_t LabelBlockSize =
    LabelsAfterIndex + LabelCount * LabelSize;
// The block as buildPdb writes it: the labels, then the 16 category IDs, the
// last unique ID and a pad byte.
constexpr std::size_t AppInfoSize =
    RenamedCategoriesSize + LabelCount * LabelSize + LabelCount + 2;

// Where index entry |i| begins; entryOffset(count) is where the index ends.
constexpr std::size_t entryOffset(std::size_t i) {
  return IndexOffset + EntrySize * i;
}

}  // namespace pdb_layout

// The records' own numbers and bytes, in a namespace for the same reason.
namespace record_layout {

// A to-do's due-date word when it has none, and the priority byte's bit
// for a completed one.
constexpr std::uint16_t NoDueDate = 0xFFFF;
constexpr std::uint8_t CompletedMark = 0x80;

// Inside an address text, separates the written form from its reading.
constexpr char ReadingSeparator = '\x01';

// The 19 address fields, numbered by their bit in the field flags.
enum class AddressField : unsigned {
  FamilyName = 0,
  GivenName = 1,
  Company = 2,
  Phone1 = 3,
  Phone2 = 4,
  Phone3 = 5,
  Phone4 = 6,
  Phone5 = 7,
  Street = 8,
  City = 9,
  Prefecture = 10,
  PostalCode = 11,
  Country = 12,
  Title = 13,
  Custom1 = 14,
  Custom2 = 15,
  Custom3 = 16,
  Custom4 = 17,
  Note = 18,
};

// The field of phone |n|, 0 to 4.
constexpr AddressField phoneField(unsigned n) {
  return static_cast<AddressField>(static_cast<unsigned>(AddressField::Phone1) +
                                   n);
}

// The kinds a phone field may have; 8 to 15 turn up in damaged files only.
enum : unsigned {
  WorkPhone = 0,
  HomePhone = 1,
  FaxPhone = 2,
  OtherPhone = 3,
  EmailPhone = 4,
  MainPhone = 5,
  PagerPhone = 6,
  MobilePhone = 7,
};

// The phone-label word: four bits of kind per phone field, then which of
// the five the handheld's list shows.
std::uint32_t phoneLabels(const std::array<unsigned, 5>& kinds,
                          unsigned shown = 0);

}  // namespace record_layout

struct PdbRecord {
  std::uint8_t attributes = 0;  // Marks and category.
  std::uint32_t uniqueID = 0;   // 24 bits.
  std::string data;
  // The offset written into the entry, when not that of |data|.
  std::optional<std::uint32_t> offset = std::nullopt;
};

struct PdbDatabase {
  std::string name;                 // "MemoDB", "ToDoDB", "AddressDB", ...
  std::vector<std::string> labels;  // Up to 16; a 16-byte label has no NUL.
  std::vector<PdbRecord> records;
};

// The header, the index, the gap, the application-info block with the
// category labels, then the records' data back to back.
std::string buildPdb(const PdbDatabase& database);

// Where the records' data begins in a file built from |database|.
std::size_t firstRecordOffset(const PdbDatabase& database);

// Record data of the three kinds, every text with its NUL.
std::string memoData(std::string_view text);
std::string toDoData(std::uint16_t dueDate, std::uint8_t priority,
                     std::string_view description, std::string_view note);
std::string addressData(std::uint32_t phoneLabels, std::uint32_t fieldFlags,
                        const std::vector<std::string>& texts,
                        std::uint8_t companyOffset = 0);

// An address card as the handheld writes it: the stored fields and their
// texts, a name's reading behind the separator (see withReading).
struct AddressCard {
  std::uint32_t phoneLabels = 0;
  std::map<record_layout::AddressField, std::string> fields;
};

// The card's record: its field flags, and the company offset the handheld
// stores, 1 + where the company's text begins among the texts (0 without a
// company, or when that does not fit in the byte).
std::string addressData(const AddressCard& card);

// A written form with its reading behind the separator.
std::string withReading(std::string_view written, std::string_view reading);

// UTF-8 converted to Shift_JIS, as the handheld stores Japanese text;
// std::runtime_error for a character that Shift_JIS lacks.
std::string sjis(std::string_view utf8);
// UTF-8 converted to cp1252, as a Western handheld stores its texts; the
// same error for a character that cp1252 lacks.
std::string cp1252(std::string_view utf8);

// A due-date word.
std::uint16_t dueDate(int year, int month, int day);

// Big-endian numbers, as the file holds them.
std::string word(std::uint16_t value);
std::string longWord(std::uint32_t value);

// Overwrite the number at |offset|, which must lie wholly inside |bytes|
// (std::out_of_range otherwise): a file never grows by being damaged.
void setByte(std::string& bytes, std::size_t offset, std::uint8_t value);
void setWord(std::string& bytes, std::size_t offset, std::uint16_t value);
void setLong(std::string& bytes, std::size_t offset, std::uint32_t value);

// The number at |offset|, which must lie wholly inside |bytes|
// (std::out_of_range otherwise).
std::uint16_t wordAt(std::string_view bytes, std::size_t offset);
std::uint32_t longAt(std::string_view bytes, std::size_t offset);

// An index entry as the file holds it.
struct PdbEntry {
  std::uint32_t offset = 0;
  std::uint8_t attributes = 0;
  std::uint32_t uniqueID = 0;  // 24 bits.
};

// The record count of the header, or 0 when the header is cut short.
std::size_t recordCount(std::string_view bytes);

// The entries in file order: as many whole ones as the record count names
// and |bytes| holds. Fewer than recordCount(bytes) means a cut index.
std::vector<PdbEntry> readIndex(std::string_view bytes);

#endif  // MORVEX_TESTS_SUPPORT_PDB_BUILDER_H_
