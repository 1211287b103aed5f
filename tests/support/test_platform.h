// What the tests ask of the system and the program never does: a file in
// memory, a second handle of a file, an anonymous pipe, a fresh folder, the
// user's temporary folder named anew, and a text in a code page.
// test_platform_posix.cpp answers it on Linux, test_platform_windows.cpp on
// Windows; the rest of the test support is written once, over these and
// base/platform.h. Each raises std::runtime_error when the system refuses.
#ifndef MORVEX_TESTS_SUPPORT_TEST_PLATFORM_H_
#define MORVEX_TESTS_SUPPORT_TEST_PLATFORM_H_

#include <string>
#include <string_view>

#include "base/platform.h"

// A new empty file, read and written, that goes when its last handle is
// closed: on Linux a memfd named |name|, thousands of cases a second and no
// name to clean up. Windows has no file in memory that can be read at
// offsets; there it is a temporary file, which the system keeps in its
// cache rather than on the disk (FILE_ATTRIBUTE_TEMPORARY) and deletes when
// it is closed.
FileHandle makeMemoryFile(const char* name);

// A second handle of |file|: the same bytes, the same position.
FileHandle duplicateHandle(FileHandle file);

void closeHandle(FileHandle file);

// Cuts |file| to nothing; its next write goes to its start.
void emptyFile(FileHandle file);

// Puts the place of |file|'s next write back at its end after reads at
// offsets, which move it on Windows (a positional ReadFile moves the file's
// position) and not on POSIX (pread(2)).
void writeOnAtTheEnd(FileHandle file);

// An anonymous pipe's two ends, neither inherited by a child.
struct PipeEnds {
  FileHandle read;
  FileHandle write;
};
PipeEnds makePipe();

// A new folder of its own in the user's temporary folder; its path.
std::string makeTemporaryFolder();

// While one lives, the user's temporary folder, where the copy of a stream
// goes, is |path|: TMPDIR on POSIX, TMP on Windows.
class TemporaryFolderNamed {
 public:
  explicit TemporaryFolderNamed(const char* path);
  ~TemporaryFolderNamed();
  TemporaryFolderNamed(const TemporaryFolderNamed&) = delete;
  TemporaryFolderNamed& operator=(const TemporaryFolderNamed&) = delete;

 private:
  bool was_;
  std::string before_;
};

// For a thread that feeds a pipe: a reader that gives up early then makes
// its writes fail, not the test. Only the calling thread is changed; on
// Windows, which has no SIGPIPE, nothing.
void ignoreBrokenPipes();

// |utf8| in |encoding|, "SHIFT_JIS" or "CP1252": through iconv on Linux,
// through UTF-16 with the system's tables of the code page on Windows.
std::string fromUTF8(std::string_view utf8, const char* encoding);

#endif  // MORVEX_TESTS_SUPPORT_TEST_PLATFORM_H_
