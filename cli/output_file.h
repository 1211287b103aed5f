// Output over a file descriptor: standard output, and the file that the e
// command writes.
#ifndef MORVEX_CLI_OUTPUT_FILE_H_
#define MORVEX_CLI_OUTPUT_FILE_H_

#include <memory>
#include <streambuf>

#include "pdb/input_file.h"
#include "pdb/page_buffer.h"

// A stream buffer whose every sync is a single write(2) of what it holds,
// and which remembers whether any write failed. Nothing is held beyond the
// buffer: a long text goes out in buffer-sized writes, or in one write when
// the descriptor is no regular file.
class OutputBuffer : public std::streambuf {
 public:
  // Does not take ownership of |fd|.
  explicit OutputBuffer(int fd);
  ~OutputBuffer() override;
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Whether some byte could not be written.
  bool failed() const { return failed_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void writeAll(const char* bytes, std::size_t count);
  void drain();

  int fd_;
  // Whole page-aligned buffers go to a regular file at page-aligned offsets:
  // the kernel copies those several times faster than a span that sits at
  // another offset within its page than its place in the file.
  bool gather_;
  PageBuffer<char> buffer_;
  bool failed_ = false;
};

// The file that the e command writes, created when missing and emptied
// otherwise, with the permission bits 0664 less the umask. It is never the
// database itself: emptying that would destroy the record before it is read.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Returns false when the file cannot be opened, or is |database|.
  bool open(const char* path, const InputFile& database);

  // Writes out what is buffered and closes the file. Returns false when any
  // byte could not be written.
  bool close();

  std::streambuf* buffer() { return buffer_.get(); }

 private:
  int fd_ = -1;
  std::unique_ptr<OutputBuffer> buffer_;
};

#endif  // MORVEX_CLI_OUTPUT_FILE_H_
