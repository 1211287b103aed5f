// The record text of each kind.
#include "commands/print_record.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/command_runs.h"
#include "tests/support/fixtures.h"
#include "tests/support/pdb_builder.h"

using namespace std::string_literals;

namespace {

using fixtures::EOFMessage;
using fixtures::ReadingPrefix;
using namespace pdb_layout;

// The records stand in the index in the order given, which the tests of duplicate IDs and of text
// running into the next record rely on.
std::string database(const char* name, std::vector<PdbRecord> records) {
  return buildPdb({name, {"Unfiled"}, std::move(records)});
}

// The one record has the unique ID 0x13aa, so callers must ask for that ID to reach its text. Data
// that holds a NUL has to arrive as a std::string, since a plain literal would end at it.
std::string one(const char* name, std::string data) {
  return database(name, {{0x40, 0x13aa, std::move(data)}});
}

}  // namespace

TEST(PrintRecord, TheWorkedExamplesWriteTheirDocumentedTexts) {
  for (const fixtures::WorkedExample& example : fixtures::workedExamples()) {
    SCOPED_TRACE(example.fileName);
    EXPECT_EQ(CommandResult{example.record},
              printBytes(example.bytes, example.uniqueID));
  }
  // With an empty note, the description in brackets alone.
  EXPECT_EQ(
      CommandResult{"[Buy milk]"},
      printBytes(one("ToDoDB", toDoData(0, 0x82, "Buy milk", "")), 0x13aa));
}

TEST(PrintRecord, EveryAddressFieldAndPhoneKindHasItsLabel) {
  std::vector<std::string> texts;
  // 0x7FFFF sets bits 0 to 18, one for each of these 19 texts. The number in a text is its field's
  // bit, so a label beside the wrong field shows up as a wrong number.
  for (int i = 0; i < 19; ++i) {
    texts.push_back(std::string("v").append(std::to_string(i)));
  }
  // Phone kinds 2, 3, 4, 5, 6 for phones 1 to 5.
  std::string card = addressData(0x65432, 0x7FFFF, texts);
  // Labels are padded on the left to nine bytes, not nine characters: six spaces before Fax, seven
  // before a label of two bytes. The last label is eight spaces and a line break, which puts its
  // text on a line of its own.
  EXPECT_EQ(CommandResult{"       \x90\xa9v0\n"
                          "       \x96\xbcv1\n"
                          "   \x89\xef\x8e\xd0\x96\xbcv2\n"
                          "      Faxv3\n"
                          "   \x82\xbb\x82\xcc\x91\xbcv4\n"
                          "   E-Mailv5\n"
                          "    \x91\xe3\x95\x5c\x20v6\n"
                          " \x83\x7c\x83\x50\x83\x78\x83\x8bv7\n"
                          "     \x8f\x5a\x8f\x8av8\n"
                          "   \x8e\x73\x92\xac\x91\xbav9\n"
                          " \x93\x73\x93\xb9\x95\x7b\x8c\xa7v10\n"
                          " \x97\x58\x95\xd6\x94\xd4\x8d\x86v11\n"
                          "       \x8d\x91v12\n"
                          "     \x96\xf0\x90\x45v13\n"
                          "  Custom1v14\n"
                          "  Custom2v15\n"
                          "  Custom3v16\n"
                          "  Custom4v17\n"
                          "        \nv18\n"},
            printBytes(one("AddressDB", card), 0x13aa));
}

TEST(PrintRecord, AnAddressShowsOnlyItsStoredFieldsAndTheirReadings) {
  const struct {
    const char* name;
    // Literals are split after \x01 because a hex escape takes in every hex digit that follows:
    // "\x01abc" would be a single escape.
    std::string data;
    // A field whose flag is set gets its line even when its text is empty or the file has ended:
    // flags 7 with one text left still give three lines. Only the first \x01 becomes the reading
    // prefix; a second stays in the text as it is.
    std::string out;
  } cases[] = {
      {"no field", addressData(0, 0, {}) + "next\0"s, ""},
      {"empty text", addressData(0, 1, {""}), "       \x90\xa9\n"},
      {"only a reading",
       addressData(0, 1,
                   {"\x01"
                    "abc"}),
       "       \x90\xa9" + ReadingPrefix + "abc\n"},
      {"two separators",
       addressData(0, 1,
                   {"a\x01"
                    "b\x01"
                    "c"}),
       "       \x90\xa9"
       "a" +
           ReadingPrefix +
           "b\x01"
           "c\n"},
      {"phone 2 takes bits 4 to 7", addressData(0x70, 1u << 4, {"1"}),
       "     \x8c\x67\x91\xd1"
       "1\n"},
      {"kinds 8 to 15 have no label",
       addressData(0xF8, 1u << 3 | 1u << 4, {"1", "2"}),
       "         1\n         2\n"},
      {"texts cut by the end",
       addressData(0, 7, {}) + "ab\x01"
                               "c",
       "       \x90\xa9"
       "ab" +
           ReadingPrefix +
           "c\n"
           "       \x96\xbc\n"
           "   \x89\xef\x8e\xd0\x96\xbc\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommandResult{c.out},
              printBytes(one("AddressDB", c.data), 0x13aa));
  }
}

// Only a missing due date is an error for a to-do. With its two bytes present, a missing priority,
// description or note counts as empty, so word(0) alone gives "[]".
TEST(PrintRecord, ToDosAndMemosRunToTheirTerminators) {
  const struct {
    const char* name;
    const char* kind;
    std::string data;
    std::string out;
  } cases[] = {
      {"empty to-do", "ToDoDB", toDoData(0, 0, "", ""), "[]"},
      {"ends after the due date", "ToDoDB", word(0), "[]"},
      {"description to the end", "ToDoDB",
       word(0) + "\x01"
                 "desc",
       "[desc]"},
      {"multi-line", "ToDoDB", toDoData(0, 0, "a\nb", "c\nd"), "[a\nb]c\nd"},
      {"memo without NUL runs on", "MemoDB", "abc", "abc"},
      {"memo keeps every byte", "MemoDB", memoData("\x01\xff\x0d\n"),
       "\x01\xff\x0d\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommandResult{c.out}, printBytes(one(c.kind, c.data), 0x13aa));
  }
  // A memo whose NUL is missing runs into the next record.
  EXPECT_EQ(CommandResult{"firstsecond"},
            printBytes(database("MemoDB",
                                {{0, 1, "first"}, {0, 2, memoData("second")}}),
                       1));
}

// The search goes by index order and takes no account of attributes: the entry marked 0xf3 wins
// over the later one with the same ID. ID 0 is looked up like any other.
TEST(PrintRecord, TheFirstEntryWithTheIDIsTheOneWritten) {
  std::string bytes = database("MemoDB", {{0x00, 5, memoData("zero")},
                                          {0xf3, 0x13aa, memoData("first")},
                                          {0x00, 0x13aa, memoData("second")},
                                          {0x00, 0, memoData("id 0")}});
  EXPECT_EQ(CommandResult{"first"}, printBytes(bytes, 0x13aa));
  EXPECT_EQ(CommandResult{"id 0"}, printBytes(bytes, 0));
  // The ID is written in hex with at least six digits, so 0x1a2b becomes 001a2b. The extra
  // parentheses keep the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ((CommandResult{"", "001a2bno such UID."}),
            printBytes(bytes, 0x1a2b));
  // The ID asked for is compared whole. Cut to 24 bits, 0x10013aa would be 0x13aa and find
  // "first".
  EXPECT_EQ((CommandResult{"", "10013aano such UID."}),
            printBytes(bytes, 0x10013aa));  // Only 24 bits are IDs.
  EXPECT_EQ((CommandResult{"", "ffffffffno such UID."}),
            printBytes(bytes, 0xffffffff));
  EXPECT_EQ((CommandResult{"", "000000no such UID."}),
            printBytes(database("MemoDB", {}), 0));
}

// No data at all is a success with empty output, unlike a to-do of a single byte, which fails at
// the end of the file.
TEST(PrintRecord, RecordsWithoutDataWriteNothing) {
  for (const char* kind : {"MemoDB", "ToDoDB", "AddressDB"}) {
    SCOPED_TRACE(kind);
    std::string bytes = database(kind, {{0, 1, ""}, {0, 2, ""}});
    EXPECT_EQ(CommandResult{}, printBytes(bytes, 1));
    EXPECT_EQ(CommandResult{}, printBytes(bytes, 2));
  }
}

TEST(PrintRecord, FailuresWriteNothing) {
  // One byte is half of the due date's word. The s suffix matters: without it the literal would be
  // an empty string, which is not an error.
  EXPECT_EQ((CommandResult{"", EOFMessage}),
            printBytes(one("ToDoDB", "\x00"s) + "", 0x13aa));
  // Eight bytes hold the phone kinds and the field flags but not the company offset byte after
  // them, so the read fails before any label is written.
  EXPECT_EQ((CommandResult{"", EOFMessage}),
            printBytes(one("AddressDB", addressData(0, 1, {"x"}).substr(0, 8)),
                       0x13aa));
  std::string index = one("MemoDB", memoData("x"));
  // The count still promises one entry, but the last byte of that entry is gone.
  EXPECT_EQ((CommandResult{"", EOFMessage}),
            printBytes(index.substr(0, entryOffset(1) - 1), 0x13aa));
  EXPECT_EQ((CommandResult{"", fixtures::UnsupportedMessage}),
            printBytes("Memo\0"s + std::string(100, '\0'), 0));
  // The header alone: no records, nothing found.
  EXPECT_EQ((CommandResult{"", "000000no such UID."}),
            printBytes(index.substr(0, RecordCountOffset) + "\0\0"s, 0));
}
