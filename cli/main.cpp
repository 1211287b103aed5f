// The executable: the dispatcher, which the library holds with everything
// else, behind main, whose arguments alone are the command line's own.
#include "base/platform.h"
#include "cli/dispatcher.h"

int main(int argc, char** argv) {
  takeCommandLine(argc, argv);
  const int status = dispatch(argc, argv);
  holdAConsoleOfItsOwn();
  return status;
}
