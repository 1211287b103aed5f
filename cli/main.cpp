// The executable: the dispatcher, which the library holds with everything
// else, behind main.
#include "cli/dispatcher.h"

int main(int argc, char** argv) { return dispatch(argc, argv); }
