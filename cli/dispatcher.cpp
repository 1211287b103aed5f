// The command dispatcher, the one place where errors are reported.
#include "cli/dispatcher.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/error_message.h"
#include "cli/output_file.h"
#include "cli/version.h"
#include "commands/list_records.h"
#include "commands/print_record.h"
#include "pdb/input_file.h"

namespace {

constexpr std::string_view UsageText =
    "morvex " MORVEX_VERSION " -- PDB-Plugin for QRN\n"
    "usage:\n"
    "       morvex v MemoDB.pdb\n"
    "       morvex e MemoDB.pdb UID\n"
    "       morvex p MemoDB.pdb UID\n";

// Standard error is unbuffered and tied to standard output, so whatever a
// command wrote comes out before the line; the line goes out in one write.
void writeErrorLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
}

// Gives std::cout a buffer whose writes are seen to fail, for the length of
// one command.
class StandardOutput {
 public:
  StandardOutput() : buffer_(STDOUT_FILENO), saved_(std::cout.rdbuf(&buffer_)) {}
  ~StandardOutput() {
    std::cout.flush();
    std::cout.rdbuf(saved_);
  }
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Writes out what is buffered; raises when some output was lost.
  void finish() {
    std::cout.flush();
    if (buffer_.failed()) {
      throw ErrorMessage("can't write to standard output.");
    }
  }

 private:
  OutputBuffer buffer_;
  std::streambuf* saved_;
};

void writeRecordFile(InputFile& database, const char* uid) {
  std::string name = std::string(uid) + ".txt";
  // Created, or emptied, before the lookup: the file exists after every run
  // that got this far, empty when the record is not there.
  OutputFile output;
  if (!output.open(name.c_str(), database)) {
    throw ErrorMessage("can't open the file.");
  }
  std::ostream out(output.buffer());
  printRecord(database, parseUniqueID(uid), out);
  if (!output.close()) {
    throw ErrorMessage("can't write the file.");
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
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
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
    std::cerr.write(UsageText.data(),
                    static_cast<std::streamsize>(UsageText.size()));
    return ExitUsage;
  }
  const std::string_view program = argv[0];
  const char* path = argv[2];
  const char command = argv[1][0];
  if (command != 'v' && command != 'e' && command != 'p') {
    writeErrorLine(std::string(program) + ": " + argv[1] +
                   "unsupported command.");
    return ExitReported;
  }
  if (command != 'v' && argc <= 3) {
    writeErrorLine(std::string(program) + ": -" + command +
                   " option needs UID.");
    return ExitReported;
  }
  InputFile database;
  if (!database.open(path)) {
    std::perror(path);
    return ExitNotOpened;
  }
  StandardOutput standardOutput;
  try {
    switch (command) {
      case 'v':
        listRecords(database, std::cout);
        break;
      case 'p':
        printRecord(database, parseUniqueID(argv[3]), std::cout);
        break;
      case 'e':
        writeRecordFile(database, argv[3]);
        break;
    }
    standardOutput.finish();
  } catch (const ErrorMessage& error) {
    writeErrorLine(std::string(program) + ": " + path + ": " + error.message);
    return ExitReported;
  }
  return ExitSuccess;
}
