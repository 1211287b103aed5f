// What the tests ask of the system, on Windows: the C runtime's descriptors
// over the Windows API's handles, as the platform's own files keep them.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which these need.
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "tests/support/test_platform.h"

namespace {

// Gives the tests temporary files, pipes, folders, a TMP override and conversion from UTF-8 on
// Windows. Files and pipe ends begin as Windows handles and pass through adopt, which turns each
// into a runtime descriptor carried in a FileHandle; duplicating, emptying, seeking and closing
// then work on that descriptor. Functions that cannot make what they were asked for throw
// std::runtime_error.
int descriptorOf(FileHandle file) { return static_cast<int>(file); }

// A descriptor of the runtime for |handle|, which it then owns.
FileHandle adopt(HANDLE handle, int flags) {
  int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags);
  if (fd < 0) {
    // No descriptor took the handle over, so it must be closed here. After success _close closes
    // both.
    CloseHandle(handle);
    throw std::runtime_error("cannot give a handle a descriptor");
  }
  return FileHandle{fd};
}

std::string temporaryFolder() {
  char folder[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof folder, folder);
  // When the buffer is too small, the call returns the size it needs instead of a length.
  if (length == 0 || length > MAX_PATH) {
    throw std::runtime_error("no temporary folder");
  }
  return std::string(folder, length);
}

}  // namespace

FileHandle makeMemoryFile(const char*) {
  char name[MAX_PATH];
  // The 0 makes the call create an empty file to reserve the name, hence CREATE_ALWAYS below and
  // the deletion when opening fails.
  if (GetTempFileNameA(temporaryFolder().c_str(), "mvt", 0, name) == 0) {
    throw std::runtime_error("cannot name a temporary file");
  }
  HANDLE file = CreateFileA(
      name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, CREATE_ALWAYS,
      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileA(name);
    throw std::runtime_error("cannot make a temporary file");
  }
  return adopt(file, _O_RDWR | _O_BINARY);
}

FileHandle duplicateHandle(FileHandle file) {
  int fd = _dup(descriptorOf(file));
  if (fd < 0) {
    throw std::runtime_error("cannot duplicate a descriptor");
  }
  return FileHandle{fd};
}

void closeHandle(FileHandle file) { _close(descriptorOf(file)); }

void emptyFile(FileHandle file) {
  // Changing the size leaves the position where it was; without the seek, the next write would
  // land at the old offset, after a gap.
  if (_chsize_s(descriptorOf(file), 0) != 0 ||
      _lseeki64(descriptorOf(file), 0, SEEK_SET) != 0) {
    throw std::runtime_error("cannot empty a file");
  }
}

void writeOnAtTheEnd(FileHandle file) {
  _lseeki64(descriptorOf(file), 0, SEEK_END);
}

PipeEnds makePipe() {
  HANDLE from;
  HANDLE to;
  if (!CreatePipe(&from, &to, nullptr, 0)) {
    throw std::runtime_error("cannot make a pipe");
  }
  return {adopt(from, _O_RDONLY | _O_BINARY), adopt(to, _O_WRONLY | _O_BINARY)};
}

std::string makeTemporaryFolder() {
  const std::string folder = temporaryFolder();
  // The shift binds before the XOR: process 5 at tick 3 starts from 1280 ^ 3 = 1283. A name
  // already taken moves on to the next number; any other error would recur forever, so it throws.
  for (unsigned number = GetCurrentProcessId() << 8 ^ GetTickCount();;
       ++number) {
    std::string path = folder + "morvex-test-" + std::to_string(number);
    if (CreateDirectoryA(path.c_str(), nullptr)) {
      return path;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      throw std::runtime_error("cannot make a folder");
    }
  }
}

TemporaryFolderNamed::TemporaryFolderNamed(const char* path) {
  char before[MAX_PATH + 1];
  const DWORD length = GetEnvironmentVariableA("TMP", before, sizeof before);
  was_ = length > 0 && length < sizeof before;
  before_ = was_ ? std::string(before, length) : "";
  // GetTempPathA looks at TMP first, so temporaryFolder follows |path| until the destructor puts
  // the old value back, or removes the variable when |was_| is false.
  SetEnvironmentVariableA("TMP", path);
}

TemporaryFolderNamed::~TemporaryFolderNamed() {
  SetEnvironmentVariableA("TMP", was_ ? before_.c_str() : nullptr);
}

// Windows raises no signal for a broken pipe; the write itself fails.
void ignoreBrokenPipes() {}

std::string fromUTF8(std::string_view utf8, const char* encoding) {
  const UINT page = std::string_view(encoding) == "SHIFT_JIS" ? 932 : 1252;
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(utf8.size(), L'\0');
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                   size, wide.data(), size);
  // Room for two bytes per UTF-16 unit, of which there are never more than UTF-8 bytes. In 1252,
  // "é" goes from 2 bytes to 1 unit to 1 byte, and the resize drops the other 3.
  std::string out(2 * utf8.size(), '\0');
  BOOL lossy = FALSE;
  int done = length > 0
                 ? WideCharToMultiByte(page, 0, wide.data(), length, out.data(),
                                       2 * size, nullptr, &lossy)
                 : 0;
  // Empty input also converts to 0 bytes, which is no failure. |lossy| reports a character
  // replaced by the page's default one.
  if ((done == 0 && size > 0) || lossy) {
    throw std::runtime_error(std::string("cannot convert to ") + encoding +
                             ": " + std::string(utf8));
  }
  out.resize(static_cast<std::size_t>(done));
  return out;
}
