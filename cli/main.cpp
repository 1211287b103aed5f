// The executable: the dispatcher, which the library holds with everything
// else, behind main.
#include "base/platform.h"
#include "cli/dispatcher.h"

int main(int argc, char** argv) {
  const int status = dispatch(argc, argv);
  holdAConsoleOfItsOwn();
  return status;
}
