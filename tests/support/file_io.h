// Whole files written and read back, for the tests, the shipped samples, the
// fuzzer's seeds and the benchmark's databases.
#ifndef MORVEX_TESTS_SUPPORT_FILE_IO_H_
#define MORVEX_TESTS_SUPPORT_FILE_IO_H_

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// Writes a file from scratch, in as many pieces as the caller likes;
// std::runtime_error naming the file when it cannot be created or written.
class FileWriter {
 public:
  explicit FileWriter(const std::filesystem::path& path);
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter();

  void write(std::string_view bytes);
  // Throws when the bytes did not all reach the file.
  void close();

 private:
  std::filesystem::path path_;
  std::FILE* file_;
};

// The file |path| holding |bytes| and nothing else.
void saveFile(const std::filesystem::path& path, std::string_view bytes);

// The bytes of the file |path|; std::runtime_error when it cannot be read.
std::string loadFile(const std::filesystem::path& path);

#endif  // MORVEX_TESTS_SUPPORT_FILE_IO_H_
