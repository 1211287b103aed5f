// Whole files through stdio.
#include "tests/support/file_io.h"

#include <stdexcept>

FileWriter::FileWriter(const std::filesystem::path& path)
    : path_(path), file_(std::fopen(path.string().c_str(), "wb")) {
  if (!file_) {
    throw std::runtime_error("cannot create " + path_.string());
  }
}

// Closes only what close() has not, and drops any failure: call close() to learn whether the
// buffered bytes arrived.
FileWriter::~FileWriter() {
  if (file_) {
    std::fclose(file_);
  }
}

void FileWriter::write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    throw std::runtime_error("cannot write " + path_.string());
  }
}

void FileWriter::close() {
  int status = std::fclose(file_);
  // fclose ends the stream even when it fails; cleared before the throw, the pointer keeps the
  // destructor from closing it twice.
  file_ = nullptr;
  if (status != 0) {
    throw std::runtime_error("cannot write " + path_.string());
  }
}

void saveFile(const std::filesystem::path& path, std::string_view bytes) {
  FileWriter file(path);
  file.write(bytes);
  file.close();
}

std::string loadFile(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  if (!file) {
    throw std::runtime_error("cannot open " + path.string());
  }
  std::string bytes;
  char block[1 << 16];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    bytes.append(block, got);
  }
  // fread gives 0 both at the end and on an error, so the stream's error flag tells them apart; it
  // must be read before fclose.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return bytes;
}
