// Writes the sample databases MemoDB.pdb, ToDoDB.pdb and AddressDB.pdb into
// the directory given as the only argument, and those of a Western
// handheld, MemoDB.pdb and AddressDB.pdb, into its subdirectory western.
// The texts are kept here in UTF-8 and converted to the handheld's
// encoding: Shift_JIS for the Japanese one, cp1252 for the Western one.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "tests/support/file_io.h"
#include "tests/support/pdb_builder.h"

using namespace pdb_layout;
using namespace record_layout;
using enum AddressField;

namespace {

// Each record is its attributes, its unique ID and its data. The attributes combine the marks with
// a category number that counts from zero into the label list. DeleteMark | SecretMark | 2 is
// therefore a record of "Personal", whose line in the listing begins "D--S 0013ab (Personal)".
PdbDatabase memos() {
  return {
      "MemoDB",
      {"Unfiled", "Business", "Personal", sjis("日記")},
      {
          {DirtyMark, 0x13a7, memoData("Shopping list\nmilk, eggs\nbread")},
          {DirtyMark | 1, 0x13a8,
           memoData("Meeting notes\n- budget\n- schedule")},
          {3, 0x13a9, memoData(sjis("今日の日記\n晴れ。駅まで散歩した。"))},
          {DeleteMark | SecretMark | 2, 0x13ab, memoData("Locker\nnumber 12")},
      }};
}

// The three records differ in what the listing has to lay out. 2027, 1, 5 appears as "2027/ 1/5 ",
// the month padded but not the day. NoDueDate gives eleven blanks instead, and CompletedMark | 3
// gives "[x] 3 ".
PdbDatabase toDos() {
  return {"ToDoDB",
          {"Unfiled", "Business", "Personal"},
          {
              {DirtyMark, 0x2001,
               toDoData(dueDate(2026, 12, 24), 1, "Buy a present",
                        "Something for the tea ceremony")},
              {1, 0x2002,
               toDoData(NoDueDate, CompletedMark | 3,
                        "Call the office\nabout the budget", "")},
              {DirtyMark | 2, 0x2003,
               toDoData(dueDate(2027, 1, 5), 2, sjis("年賀状を書く"),
                        sjis("住所録を確認する"))},
          }};
}

PdbDatabase addresses() {
  // The phone kinds pair with the phone slots by position: WorkPhone goes with Phone1, MobilePhone
  // with Phone2 and EmailPhone with Phone3. Reordering one list means reordering the other.
  AddressCard yamada{
      phoneLabels({WorkPhone, MobilePhone, EmailPhone}),
      {{FamilyName, withReading(sjis("山田"), sjis("やまだ"))},
       {GivenName, withReading(sjis("太郎"), sjis("たろう"))},
       {Company, withReading(sjis("株式会社サンプル"), sjis("さんぷる"))},
       {Phone1, "03-1234-5678"},
       {Phone2, "090-1111-2222"},
       {Phone3, "taro@example.jp"},
       {Street, sjis("丸の内1-1")},
       {City, sjis("千代田区")},
       {Prefecture, sjis("東京都")},
       {PostalCode, "100-0005"},
       {Note, sjis("午後5時以降に電話\nCall after 5pm")}}};
  AddressCard sato{phoneLabels({HomePhone, FaxPhone}),
                   {{FamilyName, withReading(sjis("佐藤"), sjis("さとう"))},
                    {GivenName, withReading(sjis("花子"), sjis("はなこ"))},
                    {Phone1, "045-111-2222"},
                    {Phone2, "045-111-3333"},
                    {Title, sjis("部長")}}};
  // With no names, the first two stored texts are the company and the phone number, and those are
  // what the listing shows for this record.
  AddressCard office{phoneLabels({MainPhone}),
                     {{Company, withReading(sjis("東京営業所"),
                                            sjis("とうきょうえいぎょうしょ"))},
                      {Phone1, "03-9999-0000"}}};
  // Label widths count encoded bytes: 未分類 takes 6 in Shift_JIS and パーソナル 10, so the listing puts
  // four spaces before the shorter one. The ID 0x13ab also occurs in the memos; IDs need to differ
  // only within one database.
  return {"AddressDB",
          {sjis("未分類"), sjis("ビジネス"), sjis("パーソナル")},
          {
              {DirtyMark | 1, 0x13aa, addressData(yamada)},
              {DirtyMark | 2, 0x13ab, addressData(sato)},
              {DirtyMark, 0x13ac, addressData(office)},
          }};
}

// A French handheld's: accented letters, and the bullet and euro sign that
// cp1252 has and Shift_JIS does not.
PdbDatabase westernMemos() {
  // The database name repeats that of the Japanese memos, and so does the file name made from it.
  // The two must be saved to different directories.
  return {"MemoDB",
          {cp1252("Non classé"), "Bureau", "Personnel"},
          {
              {DirtyMark | 2, 0x3001,
               memoData(cp1252("Courses\n• lait, œufs\n• pain complet"))},
              {DirtyMark | 1, 0x3002,
               memoData(cp1252("Réunion du comité\n• budget : 1 200 €\n"
                               "• café à 10 h"))},
          }};
}

// Streets on two lines, as a handheld allows, and notes.
PdbDatabase westernAddresses() {
  // No text here carries a reading, unlike the names and companies of the Japanese cards.
  AddressCard dupre{phoneLabels({WorkPhone, EmailPhone}),
                    {{FamilyName, cp1252("Dupré")},
                     {GivenName, cp1252("Hélène")},
                     {Company, cp1252("Café Lumière")},
                     {Phone1, "01 23 45 67 89"},
                     {Phone2, "helene@example.fr"},
                     {Street, cp1252("12, rue des Écoles\nBâtiment B")},
                     {City, "Paris"},
                     {PostalCode, "75005"},
                     {Country, "France"},
                     {Note, cp1252("Préfère être appelée\naprès 18 h")}}};
  AddressCard muller{phoneLabels({MainPhone}),
                     {{Company, cp1252("Bäckerei Müller")},
                      {Phone1, "+49 30 1234567"},
                      {City, "Berlin"}}};
  // Second lines that begin with spaces, as a label's line does, and with
  // accented letters that Shift_JIS would read as kanji.
  AddressCard martin{
      phoneLabels({HomePhone}),
      {{FamilyName, "Martin"},
       {GivenName, cp1252("Amélie")},
       {Phone1, "01 98 76 54 32"},
       {Street, cp1252("12, rue des Écoles\n  Bât. B, 2e étage")},
       {City, "Paris"},
       {PostalCode, "75005"},
       {Note, cp1252("Interphone : Martin\n  porte à gauche")}}};
  // The last record has neither marks nor a category above zero, so its line begins "---- 004003
  // (Non classé)".
  return {"AddressDB",
          {cp1252("Non classé"), "Bureau", "Personnel"},
          {
              {DirtyMark | 1, 0x4001, addressData(dupre)},
              {DirtyMark, 0x4002, addressData(muller)},
              {0, 0x4003, addressData(martin)},
          }};
}

void save(const std::filesystem::path& directory, const PdbDatabase& database) {
  // The whole database is built before saveFile is called, so an exception from buildPdb leaves
  // the file at this path untouched.
  saveFile(directory / (database.name + ".pdb"), buildPdb(database));
}

}  // namespace

// Exits with 2 for a wrong argument count, 1 when building or saving throws, and 0 once all five
// files are saved. Files saved before a failure stay in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate_examples DIRECTORY\n");
    return 2;
  }
  try {
    save(argv[1], memos());
    save(argv[1], toDos());
    save(argv[1], addresses());
    std::filesystem::path western = std::filesystem::path(argv[1]) / "western";
    // Must come before the two saves into it. A directory that already exists is no error, so the
    // program can be run again over its own output.
    std::filesystem::create_directories(western);
    save(western, westernMemos());
    save(western, westernAddresses());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "generate_examples: %s\n", error.what());
    return 1;
  }
  return 0;
}
