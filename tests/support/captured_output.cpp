// The output file in memory, over the platform's files.
#include "tests/support/captured_output.h"

#include <stdexcept>

#include "tests/support/test_platform.h"

CapturedOutput::CapturedOutput() : handle_(makeMemoryFile("output.txt")) {
  out_ = std::make_unique<OutputFile>(WrittenFile(handle_), true);
}

CapturedOutput::~CapturedOutput() {
  // Destroys the writer while the handle it writes through is still open; left to the member's own
  // destruction, it would go after the close.
  out_.reset();
  closeHandle(handle_);
}

std::string CapturedOutput::text() {
  out_->flush();
  std::string bytes = fileContents(DatabaseFile(duplicateHandle(handle_)));
  writeOnAtTheEnd(handle_);
  return bytes;
}

void CapturedOutput::clear() {
  // The assignment destroys the old writer before the file is emptied, so nothing it may write on
  // its way out stays.
  out_ = std::make_unique<OutputFile>(WrittenFile(handle_), true);
  emptyFile(handle_);
}

std::string fileContents(const DatabaseFile& file) {
  std::string bytes(file.size(), '\0');
  std::size_t done = 0;
  // A read may give fewer bytes than asked, so the next goes on from |done|.
  while (done < bytes.size()) {
    std::ptrdiff_t n =
        file.readAt(bytes.data() + done, bytes.size() - done, done);
    if (n <= 0) {
      throw std::runtime_error("cannot read a file back");
    }
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}
