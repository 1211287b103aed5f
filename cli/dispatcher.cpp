// The front end (dispatcher.h): runs one command and reports how it went.
#include "cli/dispatcher.h"

#include <new>
#include <span>
#include <string_view>
#include <utility>

#include "base/error_line.h"
#include "base/error_message.h"
#include "base/input_file.h"
#include "base/output_file.h"
#include "base/platform.h"
#include "base/stream_copy.h"
#include "cli/version.h"
#include "commands/list_records.h"
#include "commands/print_record.h"
#include "pdb/database_header.h"

namespace {

constexpr std::string_view UsageText = "morvex " MORVEX_VERSION
                                       " -- PDB-Plugin for QRN\n"
                                       "usage:\n"
                                       "       morvex v MemoDB.pdb\n"
                                       "       morvex e MemoDB.pdb UID\n"
                                       "       morvex p MemoDB.pdb UID\n";

constexpr const char* CannotOpenOutput = "can't open the file.";
constexpr const char* CannotWriteOutput = "can't write the file.";
constexpr const char* CannotWriteStandardOutput =
    "can't write to standard output.";

// The platform's report of a database that cannot be opened, as perror(3)
// writes it, but through the writer that waits for a full standard error.
int reportNotOpened(const char* path) {
  const char* reason = errorDescription();
  if (*path == '\0') {
    writeErrorLine({reason});
  } else {
    writeErrorLine({path, ": ", reason});
  }
  return ExitNotOpened;
}

// Writes out what |out| holds; raises |failure| when any byte was lost.
void flushOrRaise(OutputFile& out, const char* failure) {
  out.flush();
  if (out.failed()) {
    throw ErrorMessage(failure);
  }
}

// Whether standard output is a regular file, which the writer gives whole
// buffers; false too when the system cannot tell. Raises when it is the
// database: appended to it, the output would become more of the text being
// copied, and the database would grow without end; as the database's own
// pipe, the copy would wait for an end that only its own output could give.
bool checkStandardOutput(const FileStatus& database) {
  FileStatus status;
  if (!WrittenFile::standardOutput().status(status)) {
    return false;
  }
  if (status.kind != FileKind::Other && status.identity == database.identity) {
    throw ErrorMessage(CannotWriteStandardOutput);
  }
  return status.kind == FileKind::Regular;
}

// Runs |command| on standard output, which |regular| tells is a regular
// file.
template <typename Command>
void writeToStandardOutput(bool regular, Command command) {
  OutputFile out(WrittenFile::standardOutput(), regular);
  command(out);
  flushOrRaise(out, CannotWriteStandardOutput);
}

// Opens the file named by |uid|, the argument as typed, and ".txt" as
// |file|, emptied when it is a regular file, and tells whether it is one,
// for the writer. Raises when it cannot be opened or emptied, or is the
// database |opened|.
bool openRecordFile(const FileStatus& opened, const char* uid,
                    CreatedFile& file) {
  // Created before the lookup, so that it exists after every run that got
  // this far, empty when the record is not there; but emptied only once it
  // is known not to be the database. And emptied before anything can run
  // out of memory, so that the old text is never left for the host to take
  // as the new one: the reader maps its buffers only after this, and the
  // platform builds the name in static memory, neither on the heap nor on
  // the stack, whose limit may be smaller than the listing's own needs and
  // a path.
  FileStatus status;
  if (!file.create(uid, ".txt") || !file.status(status) ||
      status.identity == opened.identity) {
    throw ErrorMessage(CannotOpenOutput);
  }
  const bool regular = status.kind == FileKind::Regular;
  if (regular && !file.empty()) {
    throw ErrorMessage(CannotOpenOutput);
  }
  return regular;
}

// Writes the record |uniqueID| into |file|, which |regular| tells is a
// regular file, and closes it.
void writeRecordFile(InputFile& database, CreatedFile& file, bool regular,
                     std::uint32_t uniqueID) {
  {
    OutputFile out(file, regular);
    printRecord(database, uniqueID, out);
    flushOrRaise(out, CannotWriteOutput);
  }
  if (!file.close()) {
    throw ErrorMessage(CannotWriteOutput);
  }
}

}  // namespace

std::uint32_t parseUniqueID(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
    ++p;
  }
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') {
    ++p;
  }
  auto digit = [](char c) {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    return -1;
  };
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit(p[2]) >= 0) {
    p += 2;
  }
  std::uint64_t value = 0;
  for (; digit(*p) >= 0; ++p) {
    value = value * 16 + static_cast<std::uint64_t>(digit(*p));
    if (value > 0xFFFFFFFF) {
      return 0xFFFFFFFF;
    }
  }
  std::uint32_t result = static_cast<std::uint32_t>(value);
  return negative ? 0u - result : result;
}

int dispatch(int argc, char** argv) {
  if (argc <= 2) {
    WrittenFile::standardError().writeAll(UsageText.data(), UsageText.size());
    return ExitUsage;
  }
  const std::string_view program = argv[0];
  const char* path = argv[2];
  const char command = argv[1][0];
  const bool needsUID = command == 'e' || command == 'p';
  if (command != 'v' && !needsUID) {
    writeErrorLine({program, ": ", argv[1], "unsupported command."});
    return ExitReported;
  }
  if (needsUID && argc <= 3) {
    writeErrorLine({program, ": -", {&command, 1}, " option needs UID."});
    return ExitReported;
  }
  const char* uid = needsUID ? argv[3] : "";
  const std::uint32_t uniqueID = parseUniqueID(uid);
  reportOutOfMemoryAtTerminate(program, path, ExitReported);
  try {
    DatabaseFile opened;
    if (!opened.open(path)) {
      return reportNotOpened(path);
    }
    FileStatus status;
    opened.status(status);
    // On the database as opened, before anything is read or copied from
    // it: a copy would be another file, and one of the tool's own output
    // pipe would never end.
    bool regularOutput = command != 'e' && checkStandardOutput(status);
    DatabaseFile copy;
    if (status.mustCopy) {
      // A stream of no known kind is copied only as far as its name, which
      // the command refuses as it would refuse the whole copy.
      auto known = [](std::span<const unsigned char> head) {
        return kindOfHead(head) != DatabaseKind::Unsupported;
      };
      copy = copyStream(opened, NameBytesRead, known);
      if (!copy.isOpen()) {
        // Before UID.txt is touched: a database not opened leaves it as it
        // was.
        return reportNotOpened(path);
      }
    }
    // After the copy, which a host may feed whole before it reads UID.txt
    // as a FIFO, but while the stream is still open: as the database's own
    // FIFO, UID.txt then has its reader and is refused at once, where a
    // writer after the close would wait for one for ever.
    CreatedFile recordFile;
    if (command == 'e') {
      regularOutput = openRecordFile(status, uid, recordFile);
    }
    if (copy.isOpen()) {
      opened = std::move(copy);
    }
    confine();  // Every file of the run is open: no more can be.
    InputFile database(std::move(opened));
    switch (command) {
      case 'v':
        writeToStandardOutput(regularOutput, [&](OutputFile& out) {
          listRecords(database, out);
        });
        break;
      case 'p':
        writeToStandardOutput(regularOutput, [&](OutputFile& out) {
          printRecord(database, uniqueID, out);
        });
        break;
      case 'e':
        writeRecordFile(database, recordFile, regularOutput, uniqueID);
        break;
    }
  } catch (const ErrorMessage& error) {
    writeReportLine(program, path, error.message);
    return ExitReported;
  } catch (const std::bad_alloc&) {
    // Wherever memory runs out, it is reported here, no site below turning
    // it into a message of its own; but for where raising the error itself
    // finds none, which the last resort in error_message.cpp reports.
    writeReportLine(program, path, AllocationFailure);
    return ExitReported;
  }
  return ExitSuccess;
}
