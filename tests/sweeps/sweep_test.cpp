// Good databases cut at every length and damaged one byte at a time, through
// both commands. Each run must meet the output's invariants (one of the
// tool's messages, and no more than the file can account for; see
// output_invariants.h) and, after a cut, show the records that lie wholly
// before it exactly as the whole file does.
// Every case runs in this process; a fixed sample also runs through the
// built binary, which must give the same bytes with one report line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/command_runs.h"
#include "tests/support/file_io.h"
#include "tests/support/fixtures.h"
#include "tests/support/output_invariants.h"
#include "tests/support/pdb_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/record_reading.h"
#include "tests/support/test_support.h"

namespace {

using fixtures::EOFMessage;
using fixtures::UnsupportedMessage;

using namespace pdb_layout;

// A sample of the cases also runs through the binary, about eighty of them
// with five runs each: a sanitized process takes 10 ms to start. The strides
// are prime so that the sample falls on every part of a file.
constexpr std::size_t CutStride = 97;
constexpr std::size_t DamageStride = 397;

std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
  return text;
}

// The fixtures: the shipped samples and built databases that reach what the
// samples do not.
struct Fixture {
  std::string name;
  std::string bytes;
  // The unique IDs that the record output is asked for.
  std::vector<std::uint32_t> uniqueIDs;
};

Fixture fixture(std::string name, std::string bytes) {
  std::vector<std::uint32_t> ids;
  for (const PdbEntry& entry : readIndex(bytes)) {
    if (std::find(ids.begin(), ids.end(), entry.uniqueID) == ids.end()) {
      ids.push_back(entry.uniqueID);
    }
  }
  ids.push_back(0xabcdef);  // In none of them.
  return {std::move(name), std::move(bytes), std::move(ids)};
}

std::vector<Fixture> sweptFixtures() {
  std::vector<Fixture> all;
  for (const char* name : {"MemoDB.pdb", "ToDoDB.pdb", "AddressDB.pdb"}) {
    std::string bytes = loadFile(std::string(EXAMPLES_DIR) + "/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    all.push_back(fixture(name, bytes));
  }

  for (const PdbDatabase& database :
       {fixtures::builtMemos(), fixtures::builtToDos(),
        fixtures::builtAddresses()}) {
    all.push_back(fixture("built " + database.name, buildPdb(database)));
  }
  return all;
}

// What the commands gave for one case, in this process.
struct Runs {
  CommandResult listing;
  std::vector<CommandResult> records;  // By the fixture's unique IDs.
};

Runs runInProcess(const std::string& bytes,
                  const std::vector<std::uint32_t>& ids) {
  Runs runs;
  runs.listing = listBytes(bytes);
  for (std::uint32_t id : ids) {
    runs.records.push_back(printBytes(bytes, id));
  }
  return runs;
}

void expectClean(const std::string& bytes,
                 const std::vector<std::uint32_t>& ids, const Runs& runs) {
  EXPECT_EQ("", listingFault(bytes, runs.listing.out, runs.listing.error));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const CommandResult& record = runs.records[i];
    EXPECT_EQ("", recordFault(bytes, ids[i], record.out, record.error));
  }
}

// The binary must give what the commands gave, with the message as the one
// line on standard error.
void expectBinaryAgrees(const std::string& bytes,
                        const std::vector<std::uint32_t>& ids,
                        const Runs& runs) {
  auto outcome = [](const CommandResult& result) {
    if (result.error.empty()) {
      return Outcome{0, result.out, ""};
    }
    return Outcome{2, result.out,
                   "morvex: database.pdb: " + result.error + "\n"};
  };
  TempDir dir;
  dir.write("database.pdb", bytes);
  EXPECT_EQ(outcome(runs.listing),
            runMorvex({"v", "database.pdb"}, dir.path()));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(outcome(runs.records[i]),
              runMorvex({"p", "database.pdb", hex(ids[i])}, dir.path()));
  }
}

// The first |count| lines of |listing|.
std::string leadingLines(const std::string& listing, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < count; ++i) {
    end = listing.find('\n', end) + 1;
  }
  return listing.substr(0, end);
}

// What a cut leaves: a name cut short is no database the tool knows; a cut
// in the header or the index, or before the labels for the listing, is an
// error with nothing written; and past them, the lines of the leading
// records that lie wholly before the cut, and the texts of all records that
// do, are those of the whole file.
void expectCutKeepsWhatLiesBeforeIt(const Fixture& fixture, const Runs& whole,
                                    std::size_t cut, const Runs& runs) {
  std::vector<PdbEntry> entries = readIndex(fixture.bytes);
  std::size_t nameEnd = fixture.bytes.find('\0');
  std::size_t indexEnd = entryOffset(entries.size());
  std::size_t labelsEnd = indexEnd + LabelBlockSize;
  CommandResult failed{"", cut <= nameEnd ? UnsupportedMessage : EOFMessage};
  if (cut < labelsEnd) {
    EXPECT_EQ(failed, runs.listing);
  }
  if (cut < indexEnd) {
    for (const CommandResult& record : runs.records) {
      EXPECT_EQ(failed, record);
    }
    return;
  }

  std::vector<bool> kept(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    kept[i] = recordEnd(entries, i, fixture.bytes.size()) <= cut;
  }
  if (labelsEnd <= cut) {
    std::size_t leading =
        std::find(kept.begin(), kept.end(), false) - kept.begin();
    std::string lines = leadingLines(whole.listing.out, leading);
    EXPECT_EQ(lines, runs.listing.out.substr(0, lines.size()));
  }
  for (std::size_t i = 0; i < fixture.uniqueIDs.size(); ++i) {
    auto first = std::find_if(
        entries.begin(), entries.end(),
        [&](const PdbEntry& e) { return e.uniqueID == fixture.uniqueIDs[i]; });
    if (first != entries.end() && kept[first - entries.begin()]) {
      SCOPED_TRACE("record " + hex(fixture.uniqueIDs[i]));
      EXPECT_EQ(whole.records[i], runs.records[i]);
    }
  }
}

// Runs the cases of one fixture and sends every |stride|-th through the
// binary too. Stops at the first case that fails: the rest would repeat it.
class Sweeper {
 public:
  Sweeper(const Fixture& fixture, std::size_t stride)
      : fixture_(fixture),
        stride_(stride),
        whole_(runInProcess(fixture.bytes, fixture.uniqueIDs)) {
    EXPECT_EQ("", whole_.listing.error) << fixture.name;
  }

  // Every cut from |from| up to and including |to|.
  void cuts(std::size_t from, std::size_t to) {
    for (std::size_t cut = from; cut <= to && !testing::Test::HasFailure();
         ++cut) {
      SCOPED_TRACE(fixture_.name + " cut at " + std::to_string(cut));
      std::string bytes = fixture_.bytes.substr(0, cut);
      Runs runs = check(bytes, cut == fixture_.bytes.size());
      expectCutKeepsWhatLiesBeforeIt(fixture_, whole_, cut, runs);
    }
  }

  // Each byte from |from| up to |to| set in turn to the values that end or
  // split a text, or make a number smallest or largest.
  void damageBytes(std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to && !testing::Test::HasFailure(); ++at) {
      for (std::uint8_t value : {0x00, 0xFF, 0x01, 0x0A}) {
        if (static_cast<std::uint8_t>(fixture_.bytes[at]) != value) {
          std::string bytes = fixture_.bytes;
          setByte(bytes, at, value);
          damaged("byte " + std::to_string(at) + " = " + hex(value), bytes);
        }
      }
    }
  }

  // The numbers that decide how much is read: the record count and every
  // offset, taken to their extremes and to their neighbours' values.
  void damageNumbers() {
    std::size_t count = recordCount(fixture_.bytes);
    for (std::size_t value :
         {std::size_t{0}, std::size_t{1}, count - 1, count + 1,
          std::size_t{0x7FFF}, std::size_t{0xFFFF}}) {
      std::string bytes = fixture_.bytes;
      setWord(bytes, RecordCountOffset, static_cast<std::uint16_t>(value));
      damaged("record count " + std::to_string(value & 0xFFFF), bytes);
    }
    const auto size = static_cast<std::uint32_t>(fixture_.bytes.size());
    for (std::size_t i = 0; i < count; ++i) {
      std::vector<std::uint32_t> offsets = {
          0,        1,    RecordCountOffset, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
          size - 1, size, size + 1};
      for (std::size_t j : {i - 1, i + 1}) {
        if (j < count) {
          offsets.push_back(longAt(fixture_.bytes, entryOffset(j)));
        }
      }
      for (std::uint32_t offset : offsets) {
        std::string bytes = fixture_.bytes;
        setLong(bytes, entryOffset(i), offset);
        damaged("offset " + std::to_string(i) + " = " + hex(offset), bytes);
      }
    }
  }

 private:
  void damaged(const std::string& what, const std::string& bytes) {
    if (!testing::Test::HasFailure()) {
      SCOPED_TRACE(fixture_.name + " " + what);
      check(bytes, false);
    }
  }

  Runs check(const std::string& bytes, bool throughTheBinary) {
    Runs runs = runInProcess(bytes, fixture_.uniqueIDs);
    expectClean(bytes, fixture_.uniqueIDs, runs);
    if (throughTheBinary || cases_++ % stride_ == 0) {
      expectBinaryAgrees(bytes, fixture_.uniqueIDs, runs);
    }
    return runs;
  }

  const Fixture& fixture_;
  std::size_t stride_;
  Runs whole_;
  std::size_t cases_ = 0;
};

// Around the end of the reader's first block, a number or a text may be
// split between two reads whatever was read before.
constexpr std::size_t EdgeWindow = 24;

// A database of each kind whose first record fills the file up to just
// before the end of the reader's first buffer, so that the second record's
// head and texts are read across it.
std::vector<Fixture> largeFixtures() {
  auto build = [](const char* name, auto filler, std::string second) {
    PdbDatabase database{name, {"Unfiled"}, {{}, {}, {}}};
    std::size_t first = firstRecordOffset(database);
    database.records = {{0, 1, filler(ReaderBlock - 3 - first)},
                        {0, 2, std::move(second)},
                        {0, 3, filler(64)}};
    return fixture(std::string("large ") + name, buildPdb(database));
  };
  return {
      build(
          "MemoDB",
          [](std::size_t n) { return memoData(std::string(n - 1, 'm')); },
          memoData("second\nrecord")),
      build(
          "ToDoDB",
          [](std::size_t n) {
            return toDoData(0xFFFF, 1, "filler", std::string(n - 11, 'n'));
          },
          toDoData(dueDate(2020, 2, 29), 0x82, "second", "note")),
      build(
          "AddressDB",
          [](std::size_t n) {
            return addressData(0, 1u << 18, {std::string(n - 10, 'a')});
          },
          addressData(0x21, 3, {"fa\x01mily", "given"})),
  };
}

}  // namespace

TEST(Sweep, EveryCutEndsCleanlyAndKeepsTheWholeRecords) {
  for (const Fixture& f : sweptFixtures()) {
    Sweeper(f, CutStride).cuts(0, f.bytes.size());
  }
}

TEST(Sweep, EveryOneByteDamageEndsCleanly) {
  for (const Fixture& f : sweptFixtures()) {
    Sweeper sweeper(f, DamageStride);
    sweeper.damageBytes(0, f.bytes.size());
    sweeper.damageNumbers();
  }
}

TEST(Sweep, CutsAndDamageWhereTheReadersBufferEndsEndCleanly) {
  for (const Fixture& f : largeFixtures()) {
    ASSERT_GT(f.bytes.size(), ReaderBlock + EdgeWindow) << f.name;
    Sweeper sweeper(f, CutStride);
    sweeper.cuts(ReaderBlock - EdgeWindow, ReaderBlock + EdgeWindow);
    sweeper.damageBytes(ReaderBlock - EdgeWindow, ReaderBlock + EdgeWindow);
  }
}
