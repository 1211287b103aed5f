// The one family of errors: each carries the complete text that the
// dispatcher reports, with no prefix and no line end.
#ifndef MORVEX_BASE_ERROR_MESSAGE_H_
#define MORVEX_BASE_ERROR_MESSAGE_H_

#include <exception>
#include <string>
#include <string_view>

// What is reported when memory runs out, wherever that happens.
constexpr const char* AllocationFailure = "memory allocation error.";

class ErrorMessage : public std::exception {
 public:
  // Keeps its own copy of |text|, so the caller's buffer may go at once.
  explicit ErrorMessage(const char* text);

  const char* what() const noexcept override { return message.c_str(); }

  std::string message;
};

// The file ended, or a read failed, inside a value that had to be read whole.
class UnexpectedEOF : public ErrorMessage {
 public:
  UnexpectedEOF();
};

// The database name is none of the three that the tool reads.
class UnsupportedPDB : public ErrorMessage {
 public:
  UnsupportedPDB();
};

// Raising an error takes memory too. From here on, when even that fails and
// the runtime ends the process with no exception in flight, the run is
// reported as out of memory all the same: "PROGRAM: PATH: memory
// allocation error." on standard error, and |status|. Any other way to that
// end is a fault, which the runtime's own handler tells.
void reportOutOfMemoryAtTerminate(std::string_view program,
                                  std::string_view path, int status);

#endif  // MORVEX_BASE_ERROR_MESSAGE_H_
