// The platform on Windows: the C runtime's descriptors, which make the
// standard streams and UID.txt text streams as the platform has them, over
// the Windows API's handles for what the runtime cannot tell (which file a
// handle is, positional reads, a file deleted when it is closed).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which these need.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "base/platform.h"

// The runtime of mingw-w64 expands wildcards in the arguments unless this
// says no: a database path is the host's to name, and passes unchanged.
extern "C" {
int _dowildcard = 0;
}

namespace {

// The most that one read or write is asked for: the calls count in 32 bits.
// Callers go on with the rest, as after any short count.
constexpr std::size_t MostPerCall = 1u << 30;

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// errno for what the Windows API reported, for errorDescription.
void setErrnoFromSystem() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      errno = EACCES;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      errno = ENOMEM;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
      errno = ENAMETOOLONG;
      break;
    default:
      errno = EIO;
      break;
  }
}

}  // namespace

int openDatabase(const char* path) {
  return _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

bool fileStatus(int fd, FileStatus& status) {
  HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      // Asked for the file's ID rather than its whole information, which
      // wants a right that a handle for writing alone may lack.
      FILE_ID_INFO id;
      if (!GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        return false;
      }
      // NTFS's IDs fit in the low 64 bits of the 128; ReFS's may not, and
      // two of its files could then be taken for one, and refused.
      std::uint64_t index;
      static_assert(sizeof id.FileId.Identifier >= sizeof index);
      std::memcpy(&index, id.FileId.Identifier, sizeof index);
      status.kind = FileKind::Regular;
      status.identity = {id.VolumeSerialNumber, index};
      return true;
    }
    case FILE_TYPE_PIPE:
      status.kind = FileKind::Pipe;
      break;
    default:
      status.kind = FileKind::Other;
      break;
  }
  // A pipe or a device has no file index: known by its handle, it is never
  // the same file as another one opened apart.
  status.identity = {UINT64_MAX, reinterpret_cast<std::uintptr_t>(handle)};
  return true;
}

bool isStream(int, const FileStatus& status) {
  return status.kind != FileKind::Regular;
}

std::uint64_t fileSize(int fd) {
  long long size = _filelengthi64(fd);
  return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

std::ptrdiff_t readAt(int fd, void* bytes, std::size_t count,
                      std::uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(handleOf(fd), bytes,
                static_cast<DWORD>(std::min(count, MostPerCall)), &got, &at)) {
    if (GetLastError() == ERROR_HANDLE_EOF) {
      return 0;
    }
    setErrnoFromSystem();
    return -1;
  }
  return got;
}

std::ptrdiff_t readStream(int fd, void* bytes, std::size_t count) {
  DWORD got = 0;
  if (!ReadFile(handleOf(fd), bytes,
                static_cast<DWORD>(std::min(count, MostPerCall)), &got,
                nullptr)) {
    // The writer closed its end, or the pipe's server disconnected it: the
    // stream's end, which the runtime's _read takes only the first for.
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) {
      return 0;
    }
    setErrnoFromSystem();
    return -1;
  }
  return got;
}

int openTemporaryFile(char* scratch) {
  static_assert(2 * MAX_PATH + 1 <= TemporaryFileScratch);
  char* directory = scratch;
  char* name = scratch + MAX_PATH + 1;
  DWORD length = GetTempPathA(MAX_PATH + 1, directory);
  if (length == 0 || length > MAX_PATH + 1) {
    setErrnoFromSystem();
    return -1;
  }
  if (GetTempFileNameA(directory, "mvx", 0, name) == 0) {
    setErrnoFromSystem();
    return -1;
  }
  // Shared with nobody, and gone at the close, whatever ends the process.
  HANDLE handle = CreateFileA(
      name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    setErrnoFromSystem();
    DeleteFileA(name);
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle),
                           _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
  }
  return fd;
}

FileSizeLimitAsFailure::FileSizeLimitAsFailure() {}

FileSizeLimitAsFailure::~FileSizeLimitAsFailure() {}

static std::ptrdiff_t writeOnce(int fd, const void* bytes, std::size_t count) {
  return _write(fd, bytes, static_cast<unsigned>(std::min(count, MostPerCall)));
}

std::ptrdiff_t (*const writeSome)(int, const void*, std::size_t) = writeOnce;

bool writeAll(int fd, const void* bytes, std::size_t count) {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    std::ptrdiff_t done = writeSome(fd, next, count);
    if (done <= 0) {
      return false;
    }
    next += done;
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

bool writeParts(int fd, std::span<const std::string_view> parts) {
  // Joined on the stack when they fit, so that a line goes out in one call.
  char line[4096];
  std::size_t length = 0;
  for (std::string_view part : parts) {
    if (part.size() > sizeof line - length) {
      length = SIZE_MAX;
      break;
    }
    std::memcpy(line + length, part.data(), part.size());
    length += part.size();
  }
  if (length != SIZE_MAX) {
    return writeAll(fd, line, length);
  }
  for (std::string_view part : parts) {
    if (!writeAll(fd, part.data(), part.size())) {
      return false;
    }
  }
  return true;
}

int createOutputFile(const char* name) {
  return _open(name, _O_WRONLY | _O_CREAT | _O_TEXT | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
}

bool emptyFile(int fd) { return _chsize_s(fd, 0) == 0; }

bool closeFile(int fd) { return _close(fd) == 0; }

void* allocatePages(std::size_t size, bool) {
  return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void freePages(void* bytes, std::size_t) { VirtualFree(bytes, 0, MEM_RELEASE); }

const char* errorDescription() { return std::strerror(errno); }
