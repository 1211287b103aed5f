// The shared test data.
#include "tests/support/fixtures.h"

#include <cstdio>

#include "cli/version.h"

using namespace pdb_layout;
using namespace record_layout;
using enum AddressField;

namespace fixtures {

// Supplies the expected messages and the databases that tests share. The worked examples pair the
// bytes from buildPdb with the listing and record text spelled out as literals, so a change of
// output format has to be made here as well. The built databases are returned as PdbDatabase
// values, not bytes, and it is left to the caller to serialise them. The Shift_JIS strings serve
// both as record input and as expected output.
const std::string EOFMessage = "unexpected EOF. The file may be broken.";
const std::string UnsupportedMessage = "unsupported .PDB file.";
const std::string AllocationMessage = "memory allocation error.";

std::string notFoundMessage(std::uint32_t uniqueID) {
  // The longest result is 8 digits, 12 characters of text and the NUL, 21 bytes in all. Shorter
  // IDs are padded to six digits, with no space after them: 0x13a7 gives "0013a7no such UID.".
  char text[32];
  std::snprintf(text, sizeof text, "%06xno such UID.",
                static_cast<unsigned>(uniqueID));
  return text;
}

const std::string UsageText = "morvex " MORVEX_VERSION
                              " -- PDB-Plugin for QRN\n"
                              "usage:\n"
                              "       morvex v MemoDB.pdb\n"
                              "       morvex e MemoDB.pdb UID\n"
                              "       morvex p MemoDB.pdb UID\n";

const std::string Yamada = "\x8e\x52\x93\x63";                 // 山田
const std::string YamadaReading = "\x82\xe2\x82\xdc\x82\xbe";  // やまだ
const std::string Taro = "\x91\xbe\x98\x59";                   // 太郎
const std::string TaroReading = "\x82\xbd\x82\xeb\x82\xa4";    // たろう
const std::string FamilyNameLabel = "       \x90\xa9";         // 姓
const std::string GivenNameLabel = "       \x96\xbc";          // 名
const std::string ReadingPrefix = "\n (\x93\xc7\x82\xdd)  ";   // 読み

const std::vector<WorkedExample>& workedExamples() {
  // Built once, on the first call, so the returned reference stays good for later callers. The
  // examples copy the string constants above, so a call from another file's static initialiser
  // could come before those are constructed.
  static const std::vector<WorkedExample> examples = [] {
    const std::vector<std::string> labels = {"Unfiled", "Business", "Personal"};
    std::vector<WorkedExample> all;
    // The 1 beside DirtyMark picks the label at index 1, Business, and the mark shows as the X.
    // The listing stops at the first line of the memo, while the record text has both.
    all.push_back({"MemoDB.pdb",
                   buildPdb({"MemoDB",
                             labels,
                             {{DirtyMark | 1, 0x13a7,
                               memoData("Shopping list\nmilk, eggs")}}}),
                   "-X-- 0013a7 (Business) Shopping list\n", 0x13a7,
                   "Shopping list\nmilk, eggs"});
    // The three due dates list differently: a real one as 2004/ 3/7, NoDueDate as blanks, and a
    // plain 0 as 1904/ 0/0. [Note] appears only where the note is not empty, and "Unfiled" is
    // padded to the eight characters of the longer labels.
    all.push_back(
        {"ToDoDB.pdb",
         buildPdb(
             {"ToDoDB",
              labels,
              {{0, 0x13a8,
                toDoData(dueDate(2004, 3, 7), 2, "Call the office", "Room 12")},
               {0, 0x13a9, toDoData(NoDueDate, 1, "Pay rent", "")},
               {0, 0x13ab,
                toDoData(0, CompletedMark | 2, "Buy milk",
                         "2 litres, low fat")}}}),
         "---- 0013a8 ( Unfiled) 2004/ 3/7 [ ] 2 Call the office [Note]\n"
         "---- 0013a9 ( Unfiled)            [ ] 1 Pay rent\n"
         "---- 0013ab ( Unfiled) 1904/ 0/0 [x] 2 Buy milk [Note]\n",
         0x13ab, "[Buy milk]2 litres, low fat"});
    // The listing shows the names without their readings; the record text puts each reading on a
    // line of its own. The literals are split after \xee and \xd1 because a hex escape takes in
    // every hex digit that follows, so the phone number's leading digits would become part of it.
    all.push_back(
        {"AddressDB.pdb",
         buildPdb({"AddressDB",
                   labels,
                   {{DeleteMark | SecretMark | 2, 0x13aa,
                     addressData(AddressCard{
                         phoneLabels({HomePhone, MobilePhone}),
                         {{FamilyName, withReading(Yamada, YamadaReading)},
                          {GivenName, withReading(Taro, TaroReading)},
                          {Phone1, "03-111-222"},
                          {Phone2, "090-333-444"},
                          {Note, "Call-after-5pm"}}})}}}),
         "D--S 0013aa (Personal) " + Yamada + " " + Taro + "\n", 0x13aa,
         FamilyNameLabel + Yamada + ReadingPrefix + YamadaReading + "\n" +
             GivenNameLabel + Taro + ReadingPrefix + TaroReading + "\n" +
             "     \x8e\xa9\x91\xee"
             "03-111-222\n"  // 自宅 home
             "     \x8c\x67\x91\xd1"
             "090-333-444\n"  // 携帯 mobile
             "        \n"
             "Call-after-5pm\n"});
    return all;
  }();
  return examples;
}

// The third label is exactly 16 characters long. Record 4 bypasses memoData and must stay last, so
// that its text runs to the end of the file.
PdbDatabase builtMemos() {
  return {"MemoDB",
          {"Unfiled", "Business", "Sixteen-bytes-xy"},
          {{DirtyMark, 1, memoData("one\ntwo")},
           // No bytes: the same offset as the next, as a handheld leaves a
           // deleted record.
           {DeleteMark | DirtyMark, 2, ""},
           {DeleteMark | SecretMark | 2, 3, memoData("")},
           {2, 4, "no terminator"}}};
}

PdbDatabase builtToDos() {
  PdbDatabase toDos{
      "ToDoDB",
      {"Unfiled", "Work"},
      {{DirtyMark | 1, 1,
        toDoData(dueDate(2026, 12, 24), CompletedMark | 1, "Done", "a note")},
       {0, 2, toDoData(NoDueDate, 5, "Two\nlines", "")},
       {0, 3, toDoData(dueDate(1904, 1, 1), 127, "", "n")}}};
  // A deleted record whose offset is the end of the file, as a handheld
  // leaves one.
  std::size_t end = buildPdb(toDos).size() + EntrySize;
  // |end| is measured before the record is added. The new entry lengthens the file by EntrySize
  // and the record has no bytes, so the sum is the final size: were the three-record file 200
  // bytes and an entry 8, the offset would be 208.
  toDos.records.push_back(
      {DeleteMark | DirtyMark, 4, "", static_cast<std::uint32_t>(end)});
  return toDos;
}

PdbDatabase builtAddresses() {
  std::vector<std::string> texts;
  // The index is the field number, so each field's text tells which one it is: field 7 reads "f7"
  // with the reading "r".
  for (int i = 0; i < 19; ++i) {
    // Appended piece by piece: g++ 12 at -O3 sees a false overlap in the
    // memcpy of a sum of literals and strings (-Wrestrict).
    std::string text = "f";
    text += std::to_string(i);
    texts.push_back(withReading(text, "r"));
  }
  // These replace three of the generated texts: a Shift_JIS name, a reading with no written form
  // before it, and a last field of two lines.
  texts[0] = withReading(Yamada, YamadaReading);
  texts[1] = withReading("", "reading only");
  texts[18] = "note\nsecond line";
  // Bit n of the field flags stands for field n. 0xFFFFFFFF therefore sets 13 flags beyond the 19
  // texts, 1u << 2 marks the company alone, and 0xFFF80003 sets bits 0, 1 and 19 to 31 with a
  // single text given.
  return {"AddressDB",
          {"\x96\xa2\x95\xaa\x97\xde"},  // 未分類
          {// Phone kinds 8 to 12, which have no label.
           {DirtyMark, 1,
            addressData(phoneLabels({8, 9, 10, 11, 12}), 0xFFFFFFFF, texts, 5)},
           {0, 2, addressData(AddressCard{})},
           // A company alone, its offset byte left 0 where the handheld
           // would store 1.
           {0, 3, addressData(0, 1u << 2, {"company alone"})},
           // Real files use the top bits: no NUL opens this record.
           {0, 4,
            addressData(
                AddressCard{0x10000000 | phoneLabels({HomePhone, MobilePhone}),
                            {{Phone1, "03-111"}, {Phone2, "090-333"}}})},
           // Two separators, and fields beyond the 19.
           {0, 5,
            addressData(0, 0xFFF80003,
                        {withReading(withReading("a", "r"), "s")})}}};
}

}  // namespace fixtures
