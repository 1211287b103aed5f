// Writes the databases that bench/run.sh times morvex on. Every byte depends
// only on this source, the database builder and the C library's table of
// Shift_JIS, so two runs (on any machine, with any standard library) give
// identical files and comparable timings.
//
//   make_bench_databases DIRECTORY
//
// Files written into DIRECTORY:
//   MemoDB.pdb     65535 memos
//   TitledMemoDB.pdb  65535 memos of a short first line and a few more
//   ToDoDB.pdb     65535 to-do items
//   AddressDB.pdb  65535 address cards
//   BigMemoDB.pdb  one memo of 256 MiB that has no terminator at all
//   middle-uids.txt  a line "FILE UID" for each database: the unique ID, in
//                  hexadecimal, of the entry in the middle of its index, the
//                  one that bench/run.sh looks up
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/file_io.h"
#include "tests/support/pdb_builder.h"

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

  template <class T>
  const T& pick(const std::vector<T>& table) {
    return table[below(static_cast<std::uint32_t>(table.size()))];
  }

 private:
  std::uint64_t state_;
};

// ---------------------------------------------------------------------------
// Texts.  What the listing and the record output spend depends on the texts'
// lengths and where their terminators, line ends and separators fall, not
// on which characters they hold, so a few words of each kind will do, as
// long as everyday notes, names and addresses.  They are written here in
// UTF-8 and stored in Shift_JIS, whose bytes are never NUL, the reading
// separator or a line end.

std::vector<std::string> inShiftJIS(std::vector<std::string> texts) {
  for (std::string& text : texts) {
    text = sjis(text);
  }
  return texts;
}

// Runs of Japanese words, particles and punctuation.  予定 has the trail byte
// 0x5c, which looks like ASCII '\' to anything that is not byte-clean; ﾒﾓ is
// half-width katakana, a byte per character.
const std::vector<std::string> JapaneseWords = inShiftJIS(
    {"駅", "今日", "会議", "予定", "牛乳", "買い物", "待ち合わせ", "ﾒﾓ"});
const std::vector<std::string> JapaneseParticles =
    inShiftJIS({"の", "を", "に", "から", "です", "。", "（重要）"});
const std::vector<std::string> EnglishWords = {
    "meeting", "call", "buy", "milk", "the", "report", "budget", "Friday"};

const std::vector<std::string> EnglishToDos = {
    "Pay rent", "Call the office", "Send the invoice", "Buy a birthday gift",
    "Return library books"};
const std::vector<std::string> JapaneseToDos =
    inShiftJIS({"掃除", "電話する", "資料を送る", "会議の準備", "報告書を書く",
                "歯医者の予約"});
const std::string IdeographicSpace = sjis("　");

// A name's written form and its reading.
struct Named {
  std::string written;
  std::string reading;
};

std::vector<Named> namesInShiftJIS(std::vector<Named> names) {
  for (Named& name : names) {
    name = {sjis(name.written), sjis(name.reading)};
  }
  return names;
}

const std::vector<Named> FamilyNames = namesInShiftJIS({{"山田", "やまだ"},
                                                        {"高橋", "たかはし"},
                                                        {"林", "はやし"},
                                                        {"佐藤", "さとう"},
                                                        {"中村", "なかむら"}});
const std::vector<Named> GivenNames = namesInShiftJIS({{"太郎", "たろう"},
                                                       {"花子", "はなこ"},
                                                       {"一郎", "いちろう"},
                                                       {"翔", "しょう"},
                                                       {"由美", "ゆみ"}});
const std::vector<std::string> RomanFamilyNames = {"Smith", "Garcia", "Lee",
                                                   "Okafor"};
const std::vector<std::string> RomanGivenNames = {"John", "Mary", "Ken",
                                                  "Lucia"};
const std::vector<Named> Companies =
    namesInShiftJIS({{"株式会社山田商事", "かぶしきがいしゃやまだしょうじ"},
                     {"青葉建設", "あおばけんせつ"},
                     {"北斗物産", "ほくとぶっさん"},
                     {"光和システム", "こうわしすてむ"}});

// The 16 category labels of every database, all set, some in Shift_JIS.
// The widest, of the 15 bytes a label may have beside its NUL, decides the
// width of the listing's category column.
const std::vector<std::string> Categories =
    inShiftJIS({"Unfiled", "Business", "Personal", "仕事", "家族", "買い物",
                "アイデア", "旅行", "趣味", "Recipes", "日記", "重要",
                "Reading list", "読書メモ", "Archive 2003", "Quotations-Misc"});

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

// A memo whose first line is a title of a word or two, and a few lines
// after it: the listing writes little of each record, so what a line costs
// beside its text shows.
std::string titledMemoRecord(Rng& rng) {
  const bool japanese = rng.below(3) == 0;
  std::string text;
  appendLine(rng, text, japanese, rng.between(3, 10));
  text += '\n';
  text += multiLineText(rng, japanese, rng.between(180, 260), 280);
  return memoData(text);
}

std::string toDoRecord(Rng& rng) {
  std::uint16_t due = NoDueDate;
  if (!rng.percent(25)) {
    const unsigned year = rng.between(1995, 2031);
    const unsigned month = rng.between(1, 12);
    // A day that every month has: the listing writes any day alike.
    const unsigned day = rng.between(1, 28);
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
    description += japanese ? IdeographicSpace : " ";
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
std::string nameText(Rng& rng, const Named& n) {
  if (!rng.percent(92)) {
    return n.written;
  }
  return withReading(n.written, n.reading);
}

// A field of a few words, such as a street, a city or a title: at least
// |length| bytes, Japanese three times in four. What the record output
// spends on it depends on its length alone.
std::string fewWords(Rng& rng, std::size_t length) {
  std::string text;
  appendLine(rng, text, rng.below(4) != 0, length);
  return text;
}

std::string addressRecord(Rng& rng, std::size_t serial) {
  AddressCard card;
  const bool companyCard = rng.percent(5);
  if (!companyCard) {
    if (rng.percent(90)) {
      const Named& family = rng.pick(FamilyNames);
      const Named& given = rng.pick(GivenNames);
      card.fields[FamilyName] = nameText(rng, family);
      card.fields[GivenName] = nameText(rng, given);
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
    for (AddressField field : {Street, City, Prefecture, PostalCode}) {
      if (rng.percent(80)) {
        card.fields[field] = fewWords(rng, 6);
      }
    }
    if (rng.percent(50)) {
      card.fields[Country] = fewWords(rng, 2);
    }
  }
  if (rng.percent(15)) {
    card.fields[Title] = fewWords(rng, 5);
  }
  for (AddressField field : {Custom1, Custom2, Custom3, Custom4}) {
    if (rng.percent(5)) {
      card.fields[field] = fewWords(rng, 18);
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

// The line of middle-uids.txt for the database at |path|: the unique ID of
// the middle entry of its index.
std::string middleUID(const std::filesystem::path& path,
                      const std::vector<PdbRecord>& records) {
  char line[64];
  std::snprintf(line, sizeof line, "%s %06x\n", path.filename().c_str(),
                static_cast<unsigned>(records[records.size() / 2].uniqueID));
  return line;
}

// Writes the database and returns its line of middle-uids.txt.
template <class MakeRecord>
std::string writeDatabase(const std::filesystem::path& path, const char* name,
                          std::uint64_t seed, std::uint32_t idBase,
                          MakeRecord makeRecord) {
  Rng rng(seed);
  PdbDatabase database{name, Categories, {}};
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
  return middleUID(path, database.records);
}

// The same for the database of the one big memo.
std::string writeBigMemo(const std::filesystem::path& path) {
  // The record has no bytes of its own in the database: its text is
  // appended after the built file in blocks, far larger as it is than
  // anything worth holding at once.
  const PdbDatabase database{
      "MemoDB", Categories, {{DirtyMark | 3, 0x7a11ce, ""}}};
  FileWriter out(path);
  out.write(buildPdb(database));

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
  return middleUID(path, database.records);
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

    std::string middleUIDs =
        writeDatabase(dir / "MemoDB.pdb", "MemoDB", 1, 0x10a001,
                      [](Rng& rng, std::size_t) { return memoRecord(rng); });
    middleUIDs += writeDatabase(
        dir / "TitledMemoDB.pdb", "MemoDB", 4, 0x40d004,
        [](Rng& rng, std::size_t) { return titledMemoRecord(rng); });
    middleUIDs +=
        writeDatabase(dir / "ToDoDB.pdb", "ToDoDB", 2, 0x20b002,
                      [](Rng& rng, std::size_t) { return toDoRecord(rng); });
    middleUIDs += writeDatabase(dir / "AddressDB.pdb", "AddressDB", 3, 0x30c003,
                                addressRecord);
    middleUIDs += writeBigMemo(dir / "BigMemoDB.pdb");
    FileWriter uids(dir / "middle-uids.txt");
    uids.write(middleUIDs);
    closeAndReport(uids, dir / "middle-uids.txt");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_bench_databases: %s\n", e.what());
    return 1;
  }
  return 0;
}
