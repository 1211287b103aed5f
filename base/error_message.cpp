// The error family, its fixed texts, and the last resort when memory runs
// out.
#include "base/error_message.h"

#include <cstdlib>

#include "base/error_line.h"

namespace {

// What the last resort reports, and the runtime's handler that it stands
// before.
struct {
  std::string_view program;
  std::string_view path;
  int status;
  std::terminate_handler runtime;
} lastResort;

[[noreturn]] void terminateOutOfMemory() {
  if (!std::current_exception()) {
    writeReportLine(lastResort.program, lastResort.path, AllocationFailure);
    std::_Exit(lastResort.status);
  }
  lastResort.runtime();
  std::abort();
}

}  // namespace

ErrorMessage::ErrorMessage(const char* text) : message(text) {}

UnexpectedEOF::UnexpectedEOF()
    : ErrorMessage("unexpected EOF. The file may be broken.") {}

UnsupportedPDB::UnsupportedPDB() : ErrorMessage("unsupported .PDB file.") {}

void reportOutOfMemoryAtTerminate(std::string_view program,
                                  std::string_view path, int status) {
  lastResort.program = program;
  lastResort.path = path;
  lastResort.status = status;
  lastResort.runtime = std::set_terminate(terminateOutOfMemory);
}
