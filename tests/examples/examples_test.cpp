// The shipped samples are exactly what their generator makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tests/support/file_io.h"
#include "tests/support/pdb_builder.h"
#include "tests/support/test_support.h"

TEST(Examples, CommittedSamplesMatchTheGenerator) {
  try {
    sjis("");
  } catch (const std::runtime_error& e) {
    // A cross toolchain's C library comes without its conversion modules.
    GTEST_SKIP() << "the generator needs what this C library lacks: "
                 << e.what();
  }
  TempDir dir;
  std::string command =
      std::string(GENERATE_EXAMPLES_BINARY) + " '" + dir.path() + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
  for (const char* name : {"MemoDB.pdb", "ToDoDB.pdb", "AddressDB.pdb",
                           "western/MemoDB.pdb", "western/AddressDB.pdb"}) {
    SCOPED_TRACE(name);
    std::string committed = loadFile(std::string(EXAMPLES_DIR) + "/" + name);
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(committed == loadFile(dir.path() + "/" + name))
        << "run generate_examples " EXAMPLES_DIR;
  }
}
