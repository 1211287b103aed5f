// Writes the databases that bench/run.sh times morvex on. Every byte depends
// only on this source and the database builder, so two runs (on any machine,
// with any standard library) give identical files and comparable timings.
//
//   make_bench_databases DIRECTORY
//
// Files written into DIRECTORY:
//   MemoDB.pdb     65535 memos
//   ToDoDB.pdb     65535 to-do items
//   AddressDB.pdb  65535 address cards
//   BigMemoDB.pdb  one memo of 256 MiB that has no terminator at all
//   middle-uids.txt  a line "FILE UID" for each database: the unique ID, in
//                  hexadecimal, of the entry in the middle of its index, the
//                  one that bench/run.sh looks up
//
// Japanese text is Shift_JIS, written below as escaped bytes so that the
// source stays plain ASCII whatever editor or locale touches it.
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/pdb_builder.h"

using namespace pdb_layout;
using namespace record_layout;
using enum AddressField;

namespace {

constexpr std::size_t RecordCount = 65535;  // The most an index can hold.
constexpr std::uint64_t BigMemoSize = 256ull << 20;

// ---------------------------------------------------------------------------
// Randomness.  splitmix64 with our own range reduction: the std::
// distributions are free to differ between standard libraries, which would
// make the files differ between compilers.

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }

  // 0 .. n-1; the modulo bias is irrelevant at these sizes.
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>((next() >> 11) % n);
  }

  std::uint32_t between(std::uint32_t lo, std::uint32_t hi) {
    return lo + below(hi - lo + 1);
  }

  bool percent(std::uint32_t p) { return below(100) < p; }

  template <class T, std::size_t N>
  const T& pick(const T (&table)[N]) {
    return table[below(static_cast<std::uint32_t>(N))];
  }

 private:
  std::uint64_t state_;
};

// ---------------------------------------------------------------------------
// Word tables, packed by hand.
// clang-format off

struct Named {
  const char* written;
  const char* reading;  // hiragana
};

// Nouns and verbs of everyday notes: today, tomorrow, next week, meeting,
// shopping, milk, egg, bread, phone, plans, check, Tokyo, Osaka, station, ...
// The last two are half-width katakana (one byte per character).
constexpr const char* JapaneseWords[] = {
    "\x8d\xa1\x93\xfa", "\x96\xbe\x93\xfa", "\x97\x88\x8f\x54",
    "\x89\xef\x8b\x63", "\x94\x83\x82\xa2\x95\xa8", "\x8b\x8d\x93\xfb",
    "\x97\x91", "\x83\x70\x83\x93", "\x93\x64\x98\x62", "\x97\x5c\x92\xe8",
    "\x8a\x6d\x94\x46", "\x93\x8c\x8b\x9e", "\x91\xe5\x8d\xe3", "\x89\x77",
    "\x8c\xdf\x8c\xe3", "\x8c\xdf\x91\x4f",
    "\x91\xc5\x82\xbf\x8d\x87\x82\xed\x82\xb9", "\x8e\x91\x97\xbf",
    "\x8d\xec\x90\xac", "\x91\x97\x95\x74", "\x98\x41\x97\x8d",
    "\x90\xe6\x90\xb6", "\x97\x46\x92\x42", "\x92\x61\x90\xb6\x93\xfa",
    "\x83\x76\x83\x8c\x83\x5b\x83\x93\x83\x67", "\x97\xb7\x8d\x73",
    "\x90\x56\x8a\xb2\x90\xfc", "\x90\xd8\x95\x84", "\x97\x5c\x96\xf1",
    "\x83\x7a\x83\x65\x83\x8b", "\x93\x56\x8b\x43", "\x89\x4a",
    "\x90\xb0\x82\xea", "\x96\x7b", "\x90\x7d\x8f\x91\x8a\xd9",
    "\x95\xd4\x8b\x70", "\x89\x66\x89\xe6", "\x89\xb9\x8a\x79",
    "\x97\xfb\x8f\x4b", "\x8c\x92\x8d\x4e\x90\x66\x92\x66",
    "\x95\x61\x89\x40", "\x96\xf2", "\x8b\xe2\x8d\x73", "\x90\x55\x8d\x9e",
    "\x89\xc6\x92\xc0", "\x93\x64\x8b\x43\x91\xe3",
    "\x96\x59\x82\xea\x82\xb8\x82\xc9", "\x89\xef\x8e\xd0",
    "\x95\x94\x92\xb7", "\x95\xf1\x8d\x90\x8f\x91",
    "\x92\xf7\x82\xdf\x90\xd8\x82\xe8", "\x8c\xa9\x90\xcf\x82\xe0\x82\xe8",
    "\x90\xbf\x8b\x81\x8f\x91", "\x82\xa8\x93\x79\x8e\x59",
    "\x97\x5b\x90\x48", "\x96\xec\x8d\xd8", "\x89\xca\x95\xa8",
    "\x91\x7c\x8f\x9c", "\x90\xf4\x91\xf3", "\xd2\xd3", "\xb6\xc0\xb6\xc5",
};

// Particles, endings and punctuation that glue the words into phrases.
// The trail bytes 0x5c and 0x7c of some characters are there on purpose:
// they look like ASCII '\' and '|' to anything that is not byte-clean.
constexpr const char* JapaneseParticles[] = {
    "\x82\xcc", "\x82\xf0", "\x82\xc9", "\x82\xcd", "\x82\xc6", "\x82\xaa",
    "\x82\xc5", "\x82\xe0", "\x82\xa9\x82\xe7", "\x82\xdc\x82\xc5",
    "\x82\xc5\x82\xb7", "\x82\xdc\x82\xb7",
    "\x82\xad\x82\xbe\x82\xb3\x82\xa2", "\x82\xb7\x82\xe9",
    "\x82\xb5\x82\xbd", "\x81\x42", "\x81\x41", "\x81\x45",
    "\x81\x69\x8f\x64\x97\x76\x81\x6a", "\x81\x75\x8e\x8a\x8b\x7d\x81\x76",
    "\x81\xa6",
};

constexpr const char* EnglishWords[] = {
    "meeting", "call",    "buy",      "milk",     "eggs",     "report",
    "project", "review",  "send",     "email",    "invoice",  "plan",
    "trip",    "train",   "ticket",   "book",     "library",  "return",
    "doctor",  "gift",    "garden",   "water",    "plants",   "backup",
    "files",   "update",  "notes",    "the",      "a",        "to",
    "for",     "with",    "and",      "on",       "at",       "before",
    "after",   "Monday",  "Friday",   "10:30",    "3pm",      "#42",
    "(draft)", "list",    "ideas",    "budget",   "printer",  "passport",
};

constexpr const char* EnglishToDos[] = {
    "Call the office", "Pay rent",          "Renew passport",
    "Send the invoice", "Water the plants", "Back up the laptop",
    "Book train tickets", "Return library books", "Buy a birthday gift",
    "Fix the printer",
};

// Send the documents, make a call, buy milk, prepare the meeting, pay the
// bill, return the book, confirm the booking, write the report, cleaning,
// dentist appointment.
constexpr const char* JapaneseToDos[] = {
    "\x8e\x91\x97\xbf\x82\xf0\x91\x97\x82\xe9",
    "\x93\x64\x98\x62\x82\xb7\x82\xe9",
    "\x8b\x8d\x93\xfb\x82\xf0\x94\x83\x82\xa4",
    "\x89\xef\x8b\x63\x82\xcc\x8f\x80\x94\xf5",
    "\x90\xbf\x8b\x81\x8f\x91\x82\xf0\x95\xa5\x82\xa4",
    "\x96\x7b\x82\xf0\x95\xd4\x82\xb7",
    "\x97\x5c\x96\xf1\x82\xf0\x8a\x6d\x94\x46",
    "\x95\xf1\x8d\x90\x8f\x91\x82\xf0\x8f\x91\x82\xad", "\x91\x7c\x8f\x9c",
    "\x8e\x95\x88\xe3\x8e\xd2\x82\xcc\x97\x5c\x96\xf1",
};

// Common family names with their readings (Yamada, Tanaka, Sato, ...).
constexpr Named FamilyNames[] = {
    {"\x8e\x52\x93\x63", "\x82\xe2\x82\xdc\x82\xbe"},
    {"\x93\x63\x92\x86", "\x82\xbd\x82\xc8\x82\xa9"},
    {"\x8d\xb2\x93\xa1", "\x82\xb3\x82\xc6\x82\xa4"},
    {"\x97\xe9\x96\xd8", "\x82\xb7\x82\xb8\x82\xab"},
    {"\x8d\x82\x8b\xb4", "\x82\xbd\x82\xa9\x82\xcd\x82\xb5"},
    {"\x88\xc9\x93\xa1", "\x82\xa2\x82\xc6\x82\xa4"},
    {"\x93\x6e\x95\xd3", "\x82\xed\x82\xbd\x82\xc8\x82\xd7"},
    {"\x92\x86\x91\xba", "\x82\xc8\x82\xa9\x82\xde\x82\xe7"},
    {"\x8f\xac\x97\xd1", "\x82\xb1\x82\xce\x82\xe2\x82\xb5"},
    {"\x89\xc1\x93\xa1", "\x82\xa9\x82\xc6\x82\xa4"},
    {"\x8b\x67\x93\x63", "\x82\xe6\x82\xb5\x82\xbe"},
    {"\x8e\x52\x96\x7b", "\x82\xe2\x82\xdc\x82\xe0\x82\xc6"},
    {"\x8f\xbc\x96\x7b", "\x82\xdc\x82\xc2\x82\xe0\x82\xc6"},
    {"\x88\xe4\x8f\xe3", "\x82\xa2\x82\xcc\x82\xa4\x82\xa6"},
    {"\x96\xd8\x91\xba", "\x82\xab\x82\xde\x82\xe7"},
    {"\x97\xd1", "\x82\xcd\x82\xe2\x82\xb5"},
    {"\x90\xb4\x90\x85", "\x82\xb5\x82\xdd\x82\xb8"},
    {"\x8d\xd6\x93\xa1", "\x82\xb3\x82\xa2\x82\xc6\x82\xa4"},
    {"\x90\x58", "\x82\xe0\x82\xe8"},
    {"\x92\x72\x93\x63", "\x82\xa2\x82\xaf\x82\xbe"},
};

// The same readings in full-width katakana, in the same order: some
// handhelds store readings that way.
constexpr const char* FamilyKatakana[] = {
    "\x83\x84\x83\x7d\x83\x5f", "\x83\x5e\x83\x69\x83\x4a",
    "\x83\x54\x83\x67\x83\x45", "\x83\x58\x83\x59\x83\x4c",
    "\x83\x5e\x83\x4a\x83\x6e\x83\x56", "\x83\x43\x83\x67\x83\x45",
    "\x83\x8f\x83\x5e\x83\x69\x83\x78", "\x83\x69\x83\x4a\x83\x80\x83\x89",
    "\x83\x52\x83\x6f\x83\x84\x83\x56", "\x83\x4a\x83\x67\x83\x45",
    "\x83\x88\x83\x56\x83\x5f", "\x83\x84\x83\x7d\x83\x82\x83\x67",
    "\x83\x7d\x83\x63\x83\x82\x83\x67", "\x83\x43\x83\x6d\x83\x45\x83\x47",
    "\x83\x4c\x83\x80\x83\x89", "\x83\x6e\x83\x84\x83\x56",
    "\x83\x56\x83\x7e\x83\x59", "\x83\x54\x83\x43\x83\x67\x83\x45",
    "\x83\x82\x83\x8a", "\x83\x43\x83\x50\x83\x5f",
};
static_assert(std::size(FamilyKatakana) == std::size(FamilyNames));

// Given names with their readings (Taro, Hanako, Ichiro, ...).
constexpr Named GivenNames[] = {
    {"\x91\xbe\x98\x59", "\x82\xbd\x82\xeb\x82\xa4"},
    {"\x89\xd4\x8e\x71", "\x82\xcd\x82\xc8\x82\xb1"},
    {"\x88\xea\x98\x59", "\x82\xa2\x82\xbf\x82\xeb\x82\xa4"},
    {"\x8c\x92\x91\xbe", "\x82\xaf\x82\xf1\x82\xbd"},
    {"\x94\xfc\x8d\xe7", "\x82\xdd\x82\xb3\x82\xab"},
    {"\xe3\xc4", "\x82\xb5\x82\xe5\x82\xa4"},
    {"\x97\x7a\x8e\x71", "\x82\xe6\x82\xa4\x82\xb1"},
    {"\x92\xbc\x8e\xf7", "\x82\xc8\x82\xa8\x82\xab"},
    {"\x97\x52\x94\xfc", "\x82\xe4\x82\xdd"},
    {"\x91\xe5\x95\xe3", "\x82\xbe\x82\xa2\x82\xb7\x82\xaf"},
    {"\x8c\x62", "\x82\xdf\x82\xae\x82\xdd"},
    {"\x90\xbd", "\x82\xdc\x82\xb1\x82\xc6"},
    {"\x96\xbe\x94\xfc", "\x82\xa0\x82\xaf\x82\xdd"},
    {"\x91\xf1\x96\xe7", "\x82\xbd\x82\xad\x82\xe2"},
    {"\x82\xb3\x82\xad\x82\xe7", "\x82\xb3\x82\xad\x82\xe7"},
    {"\x98\x61\x95\x76", "\x82\xa9\x82\xb8\x82\xa8"},
};

constexpr const char* GivenKatakana[] = {
    "\x83\x5e\x83\x8d\x83\x45", "\x83\x6e\x83\x69\x83\x52",
    "\x83\x43\x83\x60\x83\x8d\x83\x45", "\x83\x50\x83\x93\x83\x5e",
    "\x83\x7e\x83\x54\x83\x4c", "\x83\x56\x83\x87\x83\x45",
    "\x83\x88\x83\x45\x83\x52", "\x83\x69\x83\x49\x83\x4c",
    "\x83\x86\x83\x7e", "\x83\x5f\x83\x43\x83\x58\x83\x50",
    "\x83\x81\x83\x4f\x83\x7e", "\x83\x7d\x83\x52\x83\x67",
    "\x83\x41\x83\x50\x83\x7e", "\x83\x5e\x83\x4e\x83\x84",
    "\x83\x54\x83\x4e\x83\x89", "\x83\x4a\x83\x59\x83\x49",
};
static_assert(std::size(GivenKatakana) == std::size(GivenNames));

constexpr const char* RomanFamilyNames[] = {"Smith", "Brown", "Garcia",
                                             "Miller", "Lee", "Okafor"};
constexpr const char* RomanGivenNames[] = {"John", "Mary", "Alex",
                                            "Emma", "Ken",  "Lucia"};

// Invented company names with their readings.
constexpr Named Companies[] = {
    {"\x8a\x94\x8e\xae\x89\xef\x8e\xd0\x8e\x52\x93\x63\x8f\xa4\x8e\x96",
     "\x82\xa9\x82\xd4\x82\xb5\x82\xab\x82\xaa\x82\xa2\x82\xb5\x82\xe1\x82\xe2"
     "\x82\xdc\x82\xbe\x82\xb5\x82\xe5\x82\xa4\x82\xb6"},
    {"\x90\xc2\x97\x74\x8c\x9a\x90\xdd",
     "\x82\xa0\x82\xa8\x82\xce\x82\xaf\x82\xf1\x82\xb9\x82\xc2"},
    {"\x96\x6b\x93\x6c\x95\xa8\x8e\x59",
     "\x82\xd9\x82\xad\x82\xc6\x82\xd4\x82\xc1\x82\xb3\x82\xf1"},
    {"\x8c\xf5\x98\x61\x83\x56\x83\x58\x83\x65\x83\x80",
     "\x82\xb1\x82\xa4\x82\xed\x82\xb5\x82\xb7\x82\xc4\x82\xde"},
    {"\x8d\x60\x93\xec\x89\x5e\x97\x41",
     "\x82\xb1\x82\xa4\x82\xc8\x82\xf1\x82\xa4\x82\xf1\x82\xe4"},
    {"\x97\x4c\x8c\xc0\x89\xef\x8e\xd0\x82\xdd\x82\xc7\x82\xe8\x89\x80",
     "\x82\xe4\x82\xa4\x82\xb0\x82\xf1\x82\xaa\x82\xa2\x82\xb5\x82\xe1\x82\xdd"
     "\x82\xc7\x82\xe8\x82\xa6\x82\xf1"},
};

constexpr const char* Streets[] = {
    "\x90\x5f\x93\xec\x31\x2d\x32\x2d\x33",
    "\x96\x7b\x92\xac\x34\x2d\x35\x2d\x36\x20\x83\x6e\x83\x43\x83\x63\x32\x30"
    "\x31",
    "\x92\x86\x89\x9b\x32\x2d\x31\x30\x2d\x38",
    "\x97\xce\x82\xaa\x8b\x75\x33\x2d\x33",
    "\x8d\x60\x92\xac\x31\x2d\x31\x2d\x31\x35\x20\x91\xe6\x32\x83\x72\x83\x8b"
    "\x35\x46",
};

constexpr const char* Cities[] = {
    "\x8f\x61\x92\x4a\x8b\xe6", "\x89\xa1\x95\x6c\x8e\x73\x92\x86\x8b\xe6",
    "\x91\xe5\x8d\xe3\x8e\x73\x96\x6b\x8b\xe6", "\x8e\x44\x96\x79\x8e\x73",
    "\x95\x9f\x89\xaa\x8e\x73\x94\x8e\x91\xbd\x8b\xe6",
    "\x96\xbc\x8c\xc3\x89\xae\x8e\x73",
};

constexpr const char* Prefectures[] = {
    "\x93\x8c\x8b\x9e\x93\x73", "\x90\x5f\x93\xde\x90\xec\x8c\xa7",
    "\x91\xe5\x8d\xe3\x95\x7b", "\x96\x6b\x8a\x43\x93\xb9",
    "\x95\x9f\x89\xaa\x8c\xa7", "\x88\xa4\x92\x6d\x8c\xa7",
};

constexpr const char* Japan = "\x93\xfa\x96\x7b";

constexpr const char* Titles[] = {
    "\x95\x94\x92\xb7", "\x89\xdb\x92\xb7", "\x8e\xe5\x94\x43",
    "\x91\xe3\x95\x5c\x8e\xe6\x92\xf7\x96\xf0",
    "\x89\x63\x8b\xc6\x92\x53\x93\x96", "Manager",
};

constexpr const char* CustomTexts[] = {
    "Birthday 1980-05-12", "Blood type A", "Hobby: tennis",
    "Met at the 2003 trade fair", "\x8e\xef\x96\xa1\x81\x46\x92\xde\x82\xe8",
};

// Category labels, 16 per database, each at most 15 bytes.  The widest
// label decides the width of the listing's category column.
using CategoryTable = const char* [16];

// Unfiled, Business, Personal, work, family, shopping, ideas, travel,
// hobbies, Recipes, diary, important, Reading list, reading notes, ...
constexpr CategoryTable MemoCategories = {
    "Unfiled", "Business", "Personal", "\x8e\x64\x8e\x96", "\x89\xc6\x91\xb0",
    "\x94\x83\x82\xa2\x95\xa8", "\x83\x41\x83\x43\x83\x66\x83\x41",
    "\x97\xb7\x8d\x73", "\x8e\xef\x96\xa1", "Recipes", "\x93\xfa\x8b\x4c",
    "\x8f\x64\x97\x76", "Reading list", "\x93\xc7\x8f\x91\x83\x81\x83\x82",
    "Archive 2003", "Quotations-Misc",
};

// ..., work, housework, shopping list, phone, payments, school, Errands,
// urgent, Projects, health, next week, Someday, waiting.
constexpr CategoryTable ToDoCategories = {
    "Unfiled", "Business", "Personal", "\x8e\x64\x8e\x96", "\x89\xc6\x8e\x96",
    "\x94\x83\x82\xa2\x95\xa8\x83\x8a\x83\x58\x83\x67", "\x93\x64\x98\x62",
    "\x8e\x78\x95\xa5\x82\xa2", "\x8a\x77\x8d\x5a", "Errands",
    "\x8e\x8a\x8b\x7d", "Projects", "\x8c\x92\x8d\x4e", "\x97\x88\x8f\x54",
    "Someday", "\x91\xd2\x82\xbf",
};

// ..., QuickList, customers, friends, family, colleagues, school, hospital,
// shops, hobby club, Clients, Suppliers, neighbours, new-year card list.
constexpr CategoryTable AddressCategories = {
    "Unfiled", "Business", "Personal", "QuickList",
    "\x8e\xe6\x88\xf8\x90\xe6", "\x97\x46\x90\x6c", "\x89\xc6\x91\xb0",
    "\x93\xaf\x97\xbb", "\x8a\x77\x8d\x5a", "\x95\x61\x89\x40",
    "\x82\xa8\x93\x58", "\x8e\xef\x96\xa1\x82\xcc\x89\xef", "Clients",
    "Suppliers", "\x8b\xdf\x8f\x8a",
    "\x94\x4e\x89\xea\x8f\xf3\x83\x8a\x83\x58\x83\x67",
};

// clang-format on

void appendDecimal(std::string& out, unsigned value, int width) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%0*u", width, value);
  out += digits;
}

// ---------------------------------------------------------------------------
// Text generators.

// Appends one line of about `length` bytes (without its line end).  Words
// are never cut, so a Shift_JIS character is never split.
void appendLine(Rng& rng, std::string& out, bool japanese, std::size_t length) {
  const std::size_t start = out.size();
  while (out.size() - start < length) {
    if (japanese) {
      // Japanese runs words together without spaces; an ASCII token now
      // and then is normal in real notes.
      if (rng.percent(8)) {
        appendDecimal(out, rng.between(1, 31), 1);
      } else if (rng.percent(35)) {
        out += rng.pick(JapaneseParticles);
      } else {
        out += rng.pick(JapaneseWords);
      }
    } else {
      if (out.size() > start) {
        out += ' ';
      }
      out += rng.pick(EnglishWords);
    }
  }
}

// Several lines, between minSize and maxSize bytes including the line ends
// (close to `target`), without a terminator.
std::string multiLineText(Rng& rng, bool japanese, std::size_t target,
                          std::size_t maxSize) {
  constexpr std::size_t LongestWord = 40;
  std::string text;
  while (text.size() < target) {
    if (!text.empty()) {
      text += '\n';
    }
    std::size_t room = maxSize - text.size();
    std::size_t want = rng.between(8, 70);
    if (want + LongestWord > room) {
      want = room > LongestWord ? room - LongestWord : 0;
    }
    if (want == 0) {
      break;
    }
    appendLine(rng, text, japanese, want);
  }
  return text;
}

std::uint8_t randomAttributes(Rng& rng) {
  auto a = static_cast<std::uint8_t>(rng.below(LabelCount));  // category
  if (rng.percent(4)) {
    a |= DeleteMark;
  }
  if (rng.percent(25)) {
    a |= DirtyMark;
  }
  if (rng.percent(2)) {
    a |= BusyMark;
  }
  if (rng.percent(10)) {
    a |= SecretMark;
  }
  return a;
}

// Multiplying by an odd constant is a bijection modulo 2^24, so the IDs
// are distinct, yet they look scattered and use the letters a-f.
std::uint32_t uniqueIDFor(std::size_t i, std::uint32_t base) {
  return static_cast<std::uint32_t>(base + i * 0x5bd1e9u) & UniqueIDMask;
}

// ---------------------------------------------------------------------------
// Records.

std::string memoRecord(Rng& rng) {
  const bool japanese = rng.below(3) == 0;
  const std::size_t target = rng.between(50, 400);
  std::string text;
  if (rng.percent(1)) {
    text += '\n';  // an empty first line: empty summary
  }
  text += multiLineText(rng, japanese, target, 400 - text.size());
  if (text.size() < 50) {
    text.append(50 - text.size(), '.');
  }
  if (text.size() < 400 && rng.percent(10)) {
    text += '\n';
  }
  return memoData(text);
}

unsigned daysIn(unsigned year, unsigned month) {
  static constexpr unsigned DaysInMonth[] = {31, 28, 31, 30, 31, 30,
                                             31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : DaysInMonth[month - 1];
}

std::string toDoRecord(Rng& rng) {
  std::uint16_t due = NoDueDate;
  if (!rng.percent(25)) {
    const unsigned year = rng.between(1995, 2031);
    const unsigned month = rng.between(1, 12);
    const unsigned day = rng.between(1, daysIn(year, month));
    due = dueDate(year, month, day);
  }

  auto priority = static_cast<std::uint8_t>(rng.between(1, 5));
  if (rng.percent(30)) {
    priority |= CompletedMark;
  }

  const bool japanese = rng.below(3) == 0;
  std::string description =
      japanese ? rng.pick(JapaneseToDos) : rng.pick(EnglishToDos);
  if (rng.percent(40)) {
    description += japanese ? "\x81\x40" : " ";  // ideographic space
    appendLine(rng, description, japanese, rng.between(4, 30));
  }
  if (rng.percent(20)) {
    description += '\n';
    description += multiLineText(rng, japanese, rng.between(10, 120), 160);
  }
  if (rng.percent(3)) {
    description += '\n';
  }

  std::string note;
  if (!rng.percent(45)) {
    // Draws are kept in separate statements throughout: the order in which
    // function arguments are evaluated differs between compilers.
    const bool japaneseNote = rng.below(3) == 0;
    const std::size_t noteSize = rng.between(5, 150);
    note = multiLineText(rng, japaneseNote, noteSize, 200);
  }
  return toDoData(due, priority, description, note);
}

std::string phoneText(Rng& rng, unsigned kind, std::size_t serial) {
  std::string t;
  switch (kind) {
    case EmailPhone:
      t = rng.pick(RomanGivenNames);
      t += '.';
      appendDecimal(t, static_cast<unsigned>(serial), 1);
      t += "@example.jp";
      for (char& c : t) {
        if (c >= 'A' && c <= 'Z') {
          c = static_cast<char>(c - 'A' + 'a');
        }
      }
      return t;
    case MobilePhone:
    case PagerPhone:
      t = kind == MobilePhone ? "090-" : "020-";
      break;
    default:
      t = rng.percent(50) ? "03-" : "06-";
      break;
  }
  appendDecimal(t, rng.below(10000), 4);
  t += '-';
  appendDecimal(t, rng.below(10000), 4);
  return t;
}

// A name as stored on the handheld: written form, separator, reading.
std::string nameText(Rng& rng, const Named& n, const char* katakana) {
  if (!rng.percent(92)) {
    return n.written;
  }
  return withReading(n.written, rng.percent(30) ? katakana : n.reading);
}

std::string addressRecord(Rng& rng, std::size_t serial) {
  AddressCard card;
  const bool companyCard = rng.percent(5);
  if (!companyCard) {
    if (rng.percent(90)) {
      const std::uint32_t f = rng.below(std::size(FamilyNames));
      const std::uint32_t g = rng.below(std::size(GivenNames));
      card.fields[FamilyName] =
          nameText(rng, FamilyNames[f], FamilyKatakana[f]);
      card.fields[GivenName] = nameText(rng, GivenNames[g], GivenKatakana[g]);
    } else {
      card.fields[FamilyName] = rng.pick(RomanFamilyNames);
      card.fields[GivenName] = rng.pick(RomanGivenNames);
    }
  }
  if (companyCard || rng.percent(20)) {
    const Named& c = rng.pick(Companies);
    card.fields[Company] =
        rng.percent(70) ? withReading(c.written, c.reading) : c.written;
  }

  // Unused phone slots keep the kinds the handheld starts with.
  std::array<unsigned, 5> kinds = {WorkPhone, HomePhone, FaxPhone, OtherPhone,
                                   EmailPhone};
  const unsigned phones = rng.between(2, 4);
  unsigned chosen = 0;
  while (std::popcount(chosen) < static_cast<int>(phones)) {
    chosen |= 1u << rng.below(5);
  }
  for (unsigned n = 0; n < 5; ++n) {
    if (!(chosen & 1u << n)) {
      continue;
    }
    // A kind beyond the eight defined ones turns up in damaged files only.
    kinds[n] = rng.below(1000) == 0 ? rng.between(8, 15) : rng.below(8);
    card.fields[phoneField(n)] = phoneText(rng, kinds[n], serial);
  }
  card.phoneLabels = phoneLabels(kinds, rng.below(5));

  if (rng.percent(25)) {
    if (rng.percent(80)) {
      card.fields[Street] = rng.pick(Streets);
    }
    if (rng.percent(80)) {
      card.fields[City] = rng.pick(Cities);
    }
    if (rng.percent(80)) {
      card.fields[Prefecture] = rng.pick(Prefectures);
    }
    if (rng.percent(80)) {
      std::string zip;
      appendDecimal(zip, rng.below(1000), 3);
      zip += '-';
      appendDecimal(zip, rng.below(10000), 4);
      card.fields[PostalCode] = zip;
    }
    if (rng.percent(50)) {
      card.fields[Country] = Japan;
    }
  }
  if (rng.percent(15)) {
    card.fields[Title] = rng.pick(Titles);
  }
  for (AddressField field : {Custom1, Custom2, Custom3, Custom4}) {
    if (rng.percent(5)) {
      card.fields[field] = rng.pick(CustomTexts);
    }
  }
  if (rng.percent(85)) {
    const bool japaneseNote = rng.below(3) != 0;
    const std::size_t noteSize = rng.between(10, 200);
    card.fields[Note] = multiLineText(rng, japaneseNote, noteSize, 240);
  }
  return addressData(card);
}

// ---------------------------------------------------------------------------
// Files.

// Writes the file's bytes, then says how many there are.
void closeAndReport(FileWriter& out, const std::filesystem::path& path) {
  out.close();
  std::printf(
      "%-14s %10llu bytes\n", path.filename().c_str(),
      static_cast<unsigned long long>(std::filesystem::file_size(path)));
}

std::vector<std::string> labelsOf(const CategoryTable& table) {
  std::vector<std::string> labels(std::begin(table), std::end(table));
  for (const std::string& label : labels) {
    // One byte short of the slot, so that every label has its NUL.
    if (label.size() >= pdb_layout::LabelSize) {
      throw std::logic_error("category label longer than 15 bytes");
    }
  }
  return labels;
}

// The unique ID of the middle entry of each database written, as
// middle-uids.txt lists them.
std::string middleUIDs;

void noteMiddleUID(const std::filesystem::path& path,
                   const std::vector<PdbRecord>& records) {
  char line[64];
  std::snprintf(line, sizeof line, "%s %06x\n", path.filename().c_str(),
                static_cast<unsigned>(records[records.size() / 2].uniqueID));
  middleUIDs += line;
}

template <class MakeRecord>
void writeDatabase(const std::filesystem::path& path, const char* name,
                   const CategoryTable& labels, std::uint64_t seed,
                   std::uint32_t idBase, MakeRecord makeRecord) {
  Rng rng(seed);
  PdbDatabase database{name, labelsOf(labels), {}};
  database.records.reserve(RecordCount);
  for (std::size_t i = 0; i < RecordCount; ++i) {
    // Separate statements: the attributes are drawn before the record.
    const std::uint8_t attributes = randomAttributes(rng);
    database.records.push_back(
        {attributes, uniqueIDFor(i, idBase), makeRecord(rng, i)});
  }
  // A few fixed corners, so that every flag letter and both ends of the
  // category table show up whatever the random draws did.
  database.records.front().attributes = 0x00;
  database.records.back().attributes = 0xff;

  FileWriter out(path);
  out.write(buildPdb(database));
  closeAndReport(out, path);
  noteMiddleUID(path, database.records);
}

void writeBigMemo(const std::filesystem::path& path) {
  // The record has no bytes of its own in the database: its text is
  // appended after the built file in blocks, far larger as it is than
  // anything worth holding at once.
  const PdbDatabase database{
      "MemoDB", labelsOf(MemoCategories), {{DirtyMark | 3, 0x7a11ce, ""}}};
  FileWriter out(path);
  out.write(buildPdb(database));
  noteMiddleUID(path, database.records);

  constexpr std::size_t BlockSize = 1 << 20;
  Rng rng(0xb16b16);
  std::string block = "Large memo: 256 MiB of lines and no terminator\n";
  std::uint64_t written = 0;
  auto flush = [&] {
    if (block.find('\0') != std::string::npos ||
        block.find(ReadingSeparator) != std::string::npos) {
      throw std::logic_error("NUL or separator byte in the big memo");
    }
    out.write(block);
    written += block.size();
    block.clear();
  };
  while (true) {
    const std::uint64_t left = BigMemoSize - written - block.size();
    if (left < 200) {
      // Fill the exact size with ASCII so no character is cut at the end,
      // and leave the last byte something other than a line end.
      block.append(left - 1, '-');
      block += '.';
      flush();
      break;
    }
    const bool japanese = rng.below(3) == 0;
    appendLine(rng, block, japanese, rng.between(8, 100));
    block += '\n';
    if (block.size() >= BlockSize) {
      flush();
    }
  }
  closeAndReport(out, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_databases DIRECTORY\n");
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

    writeDatabase(dir / "MemoDB.pdb", "MemoDB", MemoCategories, 1, 0x10a001,
                  [](Rng& rng, std::size_t) { return memoRecord(rng); });
    writeDatabase(dir / "ToDoDB.pdb", "ToDoDB", ToDoCategories, 2, 0x20b002,
                  [](Rng& rng, std::size_t) { return toDoRecord(rng); });
    writeDatabase(dir / "AddressDB.pdb", "AddressDB", AddressCategories, 3,
                  0x30c003, addressRecord);
    writeBigMemo(dir / "BigMemoDB.pdb");
    FileWriter uids(dir / "middle-uids.txt");
    uids.write(middleUIDs);
    closeAndReport(uids, dir / "middle-uids.txt");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_bench_databases: %s\n", e.what());
    return 1;
  }
  return 0;
}
