// The shared test helpers.
#include "tests/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "cli/error_message.h"
#include "cli/output_file.h"
#include "commands/list_records.h"
#include "commands/print_record.h"

extern char** environ;

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "morvex-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name,
                           const std::string& bytes) const {
  std::string file = path_ + "/" + name;
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<InputFile> openBytes(const std::string& bytes) {
  // A file in memory: thousands of cases a second, and no name to clean up.
  int fd = memfd_create("database.pdb", MFD_CLOEXEC);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) !=
                    static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot write a memfd");
  }
  auto file = std::make_unique<InputFile>();
  bool opened = file->open(("/proc/self/fd/" + std::to_string(fd)).c_str());
  ::close(fd);  // The reader holds its own descriptor of the same file.
  if (!opened) {
    throw std::runtime_error("cannot open the memfd");
  }
  return file;
}

void PrintTo(const CommandResult& result, std::ostream* out) {
  *out << "{out " << testing::PrintToString(result.out) << ", error "
       << testing::PrintToString(result.error) << "}";
}

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "{status " << outcome.status << ", out "
       << testing::PrintToString(outcome.out) << ", err "
       << testing::PrintToString(outcome.err) << "}";
}

CommandResult listBytes(const std::string& bytes) {
  auto file = openBytes(bytes);
  OutputFile out;
  CommandResult result;
  try {
    listRecords(*file, out);
  } catch (const ErrorMessage& error) {
    result.error = error.message;
  }
  result.out = out.text();
  return result;
}

CommandResult printBytes(const std::string& bytes, std::uint32_t uniqueID) {
  auto file = openBytes(bytes);
  OutputFile out;
  CommandResult result;
  try {
    printRecord(*file, uniqueID, out);
  } catch (const ErrorMessage& error) {
    result.error = error.message;
  }
  result.out = out.text();
  return result;
}

Outcome runMorvex(const std::vector<std::string>& args,
                  const std::string& directory, const char* outputPath) {
  TempDir capture;
  std::string outPath = outputPath ? outputPath : capture.path() + "/stdout";
  std::string errPath = capture.path() + "/stderr";
  std::vector<std::string> words = {"morvex"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  int failed = posix_spawn(&pid, MORVEX_BINARY, &actions, nullptr, argv.data(),
                           environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    throw std::runtime_error("cannot start " MORVEX_BINARY);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = outputPath ? "" : readFile(outPath);
  outcome.err = readFile(errPath);
  return outcome;
}
