// Builds database files byte for byte from readable parts, for the tests
// and the shipped samples. A damaged file is a good one edited afterwards:
// cut it with substr, or change a byte with setByte.
#ifndef MORVEX_TESTS_PDB_BUILDER_H_
#define MORVEX_TESTS_PDB_BUILDER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A due-date word.
std::uint16_t dueDate(int year, int month, int day);

void setByte(std::string& bytes, std::size_t offset, std::uint8_t value);

// Big-endian numbers, as the file holds them.
std::string word(std::uint16_t value);
std::string longWord(std::uint32_t value);

#endif  // MORVEX_TESTS_PDB_BUILDER_H_
