// The platform on Windows: the C runtime's descriptors, which make the
// standard streams and UID.txt text streams as the platform has them, over
// the Windows API's handles for what the runtime cannot tell (which file a
// handle is, positional reads, a file deleted when it is closed), and every
// name in UTF-16, which the runtime's ANSI calls would map to the code page.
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
#include <cwchar>
#include <initializer_list>
#include <memory>
#include <utility>

#include "base/platform.h"
#include "base/platform_windows.h"

// The runtime of mingw-w64 expands wildcards in the arguments unless this
// says no: a database path is the host's to name, and passes unchanged.
// __wgetmainargs, which its headers leave out, parses the command line's
// UTF-16 form by the rules that gave main its arguments.
extern "C" {
int _dowildcard = 0;
struct MainStartInfo {
  int newMode;
};
int __cdecl __wgetmainargs(int* count, wchar_t*** arguments,
                           wchar_t*** environment, int expandWildcards,
                           MainStartInfo* start);
}

namespace {

// The most that one read or write is asked for: the calls count in 32 bits.
// Callers go on with the rest, as after any short count.
constexpr std::size_t MostPerCall = 1u << 30;

int descriptorOf(FileHandle handle) { return static_cast<int>(handle); }

HANDLE handleOf(FileHandle handle) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(descriptorOf(handle)));
}

// The close of a file as it goes, which keeps errno for the failure that
// may have ended its use.
void closeDescriptor(FileHandle handle) {
  if (handle != FileHandle::None) {
    const int saved = errno;
    _close(descriptorOf(handle));
    errno = saved;
  }
}

// errno for what the Windows API reported, for errorDescription.
void setErrnoFromSystem() { errno = errnoOfSystemError(GetLastError()); }

// The C runtime's descriptor over |handle|, just made by CreateFileW, which
// the descriptor then owns; -1, with errno set, when either fails.
int descriptorOver(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) {
    setErrnoFromSystem();
    return -1;
  }
  int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags);
  if (fd < 0) {
    CloseHandle(handle);
  }
  return fd;
}

// main's own arguments, as takeCommandLine named them.
int commandLineCount = 0;
char** commandLine = nullptr;

// Room for |count| values of T: on the stack when they are few, in pages of
// its own when not (a path may have 32767 characters), so that no path
// throws for memory. Null when there is none.
template <typename T, std::size_t Few>
class Room {
 public:
  explicit Room(std::size_t count) : size_(count * sizeof(T)) {
    data_ = count <= Few ? few_ : static_cast<T*>(allocatePages(size_, false));
    if (!data_) {
      errno = ENOMEM;
    }
  }
  ~Room() {
    if (data_ && data_ != few_) {
      freePages(data_, size_);
    }
  }
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  T* get() const { return data_; }

 private:
  T few_[Few];
  T* data_;
  std::size_t size_;
};

// The UTF-16 form of |path| when it is one of main's arguments: the
// command line's own, parsed by the runtime's rules, and taken only when
// its ANSI form is the bytes that main was given, so that no other parse
// of the line can put another name in its place. Null for any other path.
const wchar_t* commandLineForm(const char* path) {
  int index = 0;
  while (index < commandLineCount && commandLine[index] != path) {
    ++index;
  }
  if (index == commandLineCount) {
    return nullptr;
  }
  static wchar_t** wide = nullptr;
  static int wideCount = 0;
  if (!wide) {
    wchar_t** environment = nullptr;
    MainStartInfo start = {};
    if (__wgetmainargs(&wideCount, &wide, &environment, 0, &start) != 0) {
      wide = nullptr;
    }
  }
  if (!wide || wideCount != commandLineCount) {
    return nullptr;
  }
  const std::size_t length = std::strlen(path);
  const int needed = WideCharToMultiByte(CP_ACP, 0, wide[index], -1, nullptr, 0,
                                         nullptr, nullptr);
  if (needed <= 0 || static_cast<std::size_t>(needed) != length + 1) {
    return nullptr;
  }
  Room<char, MAX_PATH> ansi(length + 1);
  if (!ansi.get() ||
      WideCharToMultiByte(CP_ACP, 0, wide[index], -1, ansi.get(), needed,
                          nullptr, nullptr) != needed ||
      std::memcmp(ansi.get(), path, length + 1) != 0) {
    return nullptr;
  }
  return wide[index];
}

// |path| in the \\?\ form, whose prefix goes into the room that lies
// before it, PrefixRoom characters. The full path that GetFullPathNameW
// made is as the system would make it (the current folder, "..", "/",
// trailing dots and spaces), since with the prefix nothing else does.
constexpr std::size_t PrefixRoom = 8;
const wchar_t* longForm(wchar_t* path) {
  if (std::wcsncmp(path, L"\\\\?\\", 4) == 0 ||
      std::wcsncmp(path, L"\\\\.\\", 4) == 0) {
    return path;
  }
  if (std::wcsncmp(path, L"\\\\", 2) == 0) {
    // \\server\share\name as \\?\UNC\server\share\name.
    std::wmemcpy(path - 6, L"\\\\?\\UNC", 7);
    return path - 6;
  }
  std::wmemcpy(path - 4, L"\\\\?\\", 4);
  return path - 4;
}

// Calls |open| with |path|, |length| characters, as the system takes it:
// past MAX_PATH in the \\?\ form. -1, with errno set, when that cannot be
// made.
template <typename Open>
int withLongForm(const wchar_t* path, std::size_t length, Open open) {
  if (length < MAX_PATH) {
    return open(path);
  }
  const DWORD needed = GetFullPathNameW(path, 0, nullptr, nullptr);
  if (needed == 0) {
    setErrnoFromSystem();
    return -1;
  }
  Room<wchar_t, MAX_PATH> full(PrefixRoom + needed);
  if (!full.get()) {
    return -1;
  }
  wchar_t* made = full.get() + PrefixRoom;
  const DWORD got = GetFullPathNameW(path, needed, made, nullptr);
  if (got == 0 || got >= needed) {
    setErrnoFromSystem();
    return -1;
  }
  return open(longForm(made));
}

// Calls |open| with |name| followed by |suffix| as the system takes it:
// in UTF-16, the command line's own form where there is one, and past
// MAX_PATH in the \\?\ form. -1, with errno set, when it cannot be made.
template <typename Open>
int withSystemPath(const char* name, std::string_view suffix, Open open) {
  const wchar_t* typed = commandLineForm(name);
  std::size_t length;
  if (typed) {
    length = std::wcslen(typed);
  } else {
    int needed = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    if (needed <= 0) {
      setErrnoFromSystem();
      return -1;
    }
    length = static_cast<std::size_t>(needed) - 1;
  }
  const std::size_t whole = length + suffix.size();
  Room<wchar_t, MAX_PATH> named(whole + 1);
  if (!named.get()) {
    return -1;
  }
  if (typed) {
    std::wmemcpy(named.get(), typed, length);
  } else {
    MultiByteToWideChar(CP_ACP, 0, name, -1, named.get(),
                        static_cast<int>(length + 1));
  }
  // The suffix is the tool's own, in ASCII.
  std::copy(suffix.begin(), suffix.end(), named.get() + length);
  named.get()[whole] = L'\0';
  return withLongForm(named.get(), whole, open);
}

// What follows the folder's name in the copy's: as GetTempFileNameW's
// names are, with twice its hexadecimal digits.
constexpr std::wstring_view CopyName = L"mvx00000000.tmp";

// Creates the copy of a stream in the folder |name|, |length| characters
// that end in a backslash, under a name of its own after them, which
// |name| has room for. Made as GetTempFileNameW makes a name, the next
// number after a name that is taken, but shared with nobody from the
// start, where that function leaves a file that any program can open
// until it is opened again, and in the \\?\ form where the folder is
// long, which it refuses.
int createCopy(wchar_t* name, std::size_t length) {
  std::copy(CopyName.begin(), CopyName.end(), name + length);
  const std::size_t whole = length + CopyName.size();
  name[whole] = L'\0';
  wchar_t* digits = name + length + 3;
  std::uint32_t number = (GetCurrentProcessId() << 16) ^ GetTickCount();
  // As many as GetTempFileNameW tries.
  for (int tries = 0; tries < 65536; ++tries, ++number) {
    for (int i = 0; i < 8; ++i) {
      digits[i] = L"0123456789ABCDEF"[number >> (28 - 4 * i) & 0xF];
    }
    int fd = withLongForm(name, whole, [](const wchar_t* path) {
      // Gone at the close, whatever ends the process.
      return descriptorOver(
          CreateFileW(
              path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr),
          _O_RDWR | _O_BINARY);
    });
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

}  // namespace

void takeCommandLine(int argc, char** argv) {
  commandLineCount = argc;
  commandLine = argv;
}

DatabaseFile::~DatabaseFile() { closeDescriptor(handle_); }

bool DatabaseFile::open(const char* path) {
  handle_ = FileHandle{withSystemPath(path, "", [](const wchar_t* name) {
    return _wopen(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  })};
  return isOpen();
}

namespace {

bool statusOf(FileHandle file, FileStatus& status) {
  HANDLE handle = handleOf(file);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      // Asked for the file's ID rather than its whole information, which
      // wants a right that a handle for writing alone may lack; FAT32,
      // exFAT and some network file systems answer only the latter.
      FILE_ID_INFO id;
      if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        // NTFS's IDs fit in the low 64 bits of the 128; ReFS's may not,
        // and two of its files could then be taken for one, and refused.
        std::uint64_t index;
        static_assert(sizeof id.FileId.Identifier >= sizeof index);
        std::memcpy(&index, id.FileId.Identifier, sizeof index);
        status.identity = {id.VolumeSerialNumber, index};
      } else if (!fileIndexIdentity(file, status.identity)) {
        return false;
      }
      status.kind = FileKind::Regular;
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

}  // namespace

bool DatabaseFile::status(FileStatus& status) const {
  if (!statusOf(handle_, status)) {
    return false;
  }
  status.mustCopy = status.kind != FileKind::Regular;
  return true;
}

bool fileIndexIdentity(FileHandle file, FileIdentity& identity) {
  HANDLE handle = handleOf(file);
  BY_HANDLE_FILE_INFORMATION information;
  bool known = GetFileInformationByHandle(handle, &information);
  if (!known && GetLastError() == ERROR_ACCESS_DENIED) {
    // A handle for writing alone, as a host may give standard output,
    // lacks the right to read the attributes; one of the same file with
    // that right alone conflicts with no sharing.
    HANDLE reading =
        ReOpenFile(handle, FILE_READ_ATTRIBUTES,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (reading != INVALID_HANDLE_VALUE) {
      known = GetFileInformationByHandle(reading, &information);
      CloseHandle(reading);
    }
  }
  if (!known) {
    return false;
  }
  identity = {information.dwVolumeSerialNumber,
              static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 |
                  information.nFileIndexLow};
  return true;
}

std::uint64_t DatabaseFile::size() const {
  const int saved = errno;
  long long size = _filelengthi64(descriptorOf(handle_));
  errno = saved;
  return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

std::ptrdiff_t DatabaseFile::readAt(void* bytes, std::size_t count,
                                    std::uint64_t offset) const {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(handleOf(handle_), bytes,
                static_cast<DWORD>(std::min(count, MostPerCall)), &got, &at)) {
    if (GetLastError() == ERROR_HANDLE_EOF) {
      return 0;
    }
    setErrnoFromSystem();
    return -1;
  }
  return got;
}

std::ptrdiff_t DatabaseFile::readStream(void* bytes, std::size_t count) const {
  DWORD got = 0;
  if (!ReadFile(handleOf(handle_), bytes,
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

TemporaryFile::~TemporaryFile() { closeDescriptor(handle_); }

bool TemporaryFile::create() {
  // The name in UTF-16, as the user's folder may hold characters that the
  // ANSI code page lacks, and as long as the folder is.
  const DWORD needed = GetTempPathW(0, nullptr);
  if (needed == 0) {
    setErrnoFromSystem();
    return false;
  }
  Room<wchar_t, MAX_PATH + CopyName.size()> room(needed + CopyName.size());
  wchar_t* name = room.get();
  if (!name) {
    return false;
  }
  const DWORD length = GetTempPathW(needed, name);
  if (length == 0 || length >= needed) {
    setErrnoFromSystem();
    return false;
  }
  handle_ = FileHandle{createCopy(name, length)};
  return isOpen();
}

DatabaseFile TemporaryFile::handOn() {
  return DatabaseFile(std::exchange(handle_, FileHandle::None));
}

FileSizeLimitAsFailure::FileSizeLimitAsFailure() {}

FileSizeLimitAsFailure::~FileSizeLimitAsFailure() {}

namespace {

// Standard output or standard error as a console, found at its first
// write: the standard handles are the process's for its whole run. What the
// user reads there must not hang on the C runtime's translation, which
// garbles a Shift_JIS text in a console that shows the same bytes right
// through a pipe; so the bytes are read in the console's output code page
// (what chcp shows), as the console reads the bytes given to it, and
// written in UTF-16 through its own interface. Pipes and files get the
// bytes as before.
struct ConsoleStream {
  bool known = false;
  bool console = false;
  UINT codePage = 0;
  // The first bytes of a character that the last write ended with, for the
  // next to complete: the writer cuts its text where its buffer ends. A
  // text that ends inside a character leaves them unshown.
  unsigned char held[3];
  std::size_t heldCount = 0;
};

ConsoleStream standardStreams[2];

ConsoleStream* consoleOf(int fd) {
  if (fd != 1 && fd != 2) {
    return nullptr;
  }
  ConsoleStream& stream = standardStreams[fd - 1];
  if (!stream.known) {
    DWORD mode;
    stream.known = true;
    stream.console = GetConsoleMode(handleOf(FileHandle{fd}), &mode) != 0;
    stream.codePage = stream.console ? GetConsoleOutputCP() : 0;
  }
  return stream.console ? &stream : nullptr;
}

// The length of the longest start of |bytes| that ends with a whole
// character of |codePage|; what follows is at most the first 3 bytes of
// one.
std::size_t wholeCharacters(UINT codePage, const unsigned char* bytes,
                            std::size_t count) {
  if (codePage == CP_UTF8) {
    for (std::size_t back = 1; back <= std::min<std::size_t>(count, 3);
         ++back) {
      unsigned char c = bytes[count - back];
      if ((c & 0xC0) != 0x80) {
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? count - back : count;
      }
    }
    return count;
  }
  CPINFO info;
  if (!GetCPInfo(codePage, &info) || info.MaxCharSize != 2) {
    return count;
  }
  // A trail byte may look like a lead byte: only a walk from a character's
  // start, which every write begins with, tells them apart.
  std::size_t at = 0;
  while (at < count) {
    at += IsDBCSLeadByteEx(codePage, bytes[at]) ? 2 : 1;
  }
  return at > count ? count - 1 : count;
}

// Writes the |length| units of |text| whole, with every "\n" as "\r\n",
// which every console mode shows as a line end; |text| has room for twice
// as many.
bool writeConsoleText(HANDLE console, wchar_t* text, std::size_t length) {
  std::size_t lineEnds =
      static_cast<std::size_t>(std::count(text, text + length, L'\n'));
  for (std::size_t from = length, to = length + lineEnds; from > 0;) {
    wchar_t c = text[--from];
    text[--to] = c;
    if (c == L'\n') {
      text[--to] = L'\r';
    }
  }
  length += lineEnds;
  for (std::size_t done = 0; done < length;) {
    DWORD written = 0;
    if (!WriteConsoleW(console, text + done, static_cast<DWORD>(length - done),
                       &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// The console's share of writeSome: up to ConsoleBytes of |bytes|.
std::ptrdiff_t writeConsole(ConsoleStream& stream, HANDLE console,
                            const void* bytes, std::size_t count) {
  // Small enough for the stack and for any console's one write.
  constexpr std::size_t ConsoleBytes = 4096;
  unsigned char narrow[ConsoleBytes + sizeof stream.held];
  std::size_t taken = std::min(count, ConsoleBytes);
  std::memcpy(narrow, stream.held, stream.heldCount);
  std::memcpy(narrow + stream.heldCount, bytes, taken);
  std::size_t length = stream.heldCount + taken;
  std::size_t whole = wholeCharacters(stream.codePage, narrow, length);
  stream.heldCount = length - whole;
  std::memcpy(stream.held, narrow + whole, stream.heldCount);
  if (whole == 0) {
    return static_cast<std::ptrdiff_t>(taken);
  }
  // No code page makes more UTF-16 units of a text than it has bytes; the
  // line ends may double them.
  wchar_t wide[2 * sizeof narrow];
  int converted = MultiByteToWideChar(
      stream.codePage, 0, reinterpret_cast<const char*>(narrow),
      static_cast<int>(whole), wide, sizeof narrow);
  if (converted <= 0 ||
      !writeConsoleText(console, wide, static_cast<std::size_t>(converted))) {
    setErrnoFromSystem();
    return -1;
  }
  return static_cast<std::ptrdiff_t>(taken);
}

}  // namespace

static std::ptrdiff_t writeToDescriptor(int fd, const void* bytes,
                                        std::size_t count) {
  if (ConsoleStream* stream = consoleOf(fd)) {
    return writeConsole(*stream, handleOf(FileHandle{fd}), bytes, count);
  }
  return _write(fd, bytes, static_cast<unsigned>(std::min(count, MostPerCall)));
}

std::ptrdiff_t (*const WrittenFile::writeOnce)(int, const void*,
                                               std::size_t) = writeToDescriptor;

bool WrittenFile::status(FileStatus& status) const {
  return statusOf(handle_, status);
}

bool WrittenFile::writeAll(const void* bytes, std::size_t count) const {
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    std::ptrdiff_t done = writeSome(next, count);
    if (done <= 0) {
      return false;
    }
    next += done;
    count -= static_cast<std::size_t>(done);
  }
  return true;
}

bool WrittenFile::writeParts(std::span<const std::string_view> parts) const {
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
    return writeAll(line, length);
  }
  for (std::string_view part : parts) {
    if (!writeAll(part.data(), part.size())) {
      return false;
    }
  }
  return true;
}

namespace {

// Whether the process is alone in its console, all three standard handles
// are that console's, and its window shows: what a double-click makes, and
// never a console that a user typed in, nor a host's hidden or redirected
// one.
bool inAConsoleOfItsOwn() {
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) {
    return false;
  }
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    DWORD mode;
    if (!GetConsoleMode(GetStdHandle(which), &mode)) {
      return false;
    }
  }
  HWND window = GetConsoleWindow();
  if (window == nullptr) {
    return false;
  }
  // Loaded only here, so that no other run pays for user32's start.
  HMODULE user32 = LoadLibraryW(L"user32.dll");
  if (user32 == nullptr) {
    return false;
  }
  using IsWindowVisibleCall = BOOL(WINAPI*)(HWND);
  auto isVisible = reinterpret_cast<IsWindowVisibleCall>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "IsWindowVisible")));
  return isVisible != nullptr && isVisible(window);
}

}  // namespace

void holdAConsoleOfItsOwn() {
  if (!inAConsoleOfItsOwn()) {
    return;
  }
  constexpr std::string_view Note =
      "\nmorvex.exe is a command-line program: run it from cmd.exe or "
      "PowerShell,\nas in  morvex v MemoDB.pdb  (morvex.html says more). "
      "Press a key to\nclose this window.\n";
  WrittenFile::standardError().writeAll(Note.data(), Note.size());
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);
  INPUT_RECORD event;
  DWORD read;
  while (ReadConsoleInputW(input, &event, 1, &read)) {
    if (read == 1 && event.EventType == KEY_EVENT &&
        event.Event.KeyEvent.bKeyDown) {
      return;
    }
  }
}

bool WrittenFile::closeHandle() {
  return _close(descriptorOf(std::exchange(handle_, FileHandle::None))) == 0;
}

CreatedFile::~CreatedFile() { closeDescriptor(handle_); }

bool CreatedFile::create(const char* name, std::string_view suffix) {
  handle_ = FileHandle{withSystemPath(name, suffix, [](const wchar_t* path) {
    // As _wopen with _O_WRONLY | _O_CREAT would open it, with the right
    // to read its attributes too, without which a file system that gives
    // no FILE_ID_INFO could not tell which file it is.
    return descriptorOver(
        CreateFileW(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr),
        _O_WRONLY | _O_TEXT);
  })};
  return isOpen();
}

bool CreatedFile::empty() { return _chsize_s(descriptorOf(handle_), 0) == 0; }

// A console program has nothing here that confines it and that could be
// relied on and tried: a restricted token or a job leaves the files it
// names open to it, and AppContainer is for packaged programs.
void confine() {}

void* allocatePages(std::size_t size, bool) {
  return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void freePages(void* bytes, std::size_t) { VirtualFree(bytes, 0, MEM_RELEASE); }

const char* errorDescription() { return std::strerror(errno); }

int errnoOfSystemError(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NO_MORE_FILES:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_FAIL_I24:
    case ERROR_DRIVE_LOCKED:
    case ERROR_SEEK_ON_DEVICE:
    case ERROR_NOT_LOCKED:
    case ERROR_LOCK_FAILED:
      return EACCES;
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_TARGET_HANDLE:
    case ERROR_DIRECT_ACCESS_HANDLE:
      return EBADF;
    case ERROR_ARENA_TRASHED:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_INVALID_BLOCK:
    case ERROR_NOT_ENOUGH_QUOTA:
      return ENOMEM;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_NO_PROC_SLOTS:
    case ERROR_MAX_THRDS_REACHED:
    case ERROR_NESTING_NOT_ALLOWED:
      return EAGAIN;
    case ERROR_WAIT_NO_CHILDREN:
    case ERROR_CHILD_NOT_COMPLETE:
      return ECHILD;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_BAD_ENVIRONMENT:
      return E2BIG;
    case ERROR_BAD_FORMAT:
      return ENOEXEC;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_BROKEN_PIPE:
      return EPIPE;
    case ERROR_DISK_FULL:
      return ENOSPC;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
  }
  // Two ranges it maps whole: the media's and sharing's refusals (a write
  // protected disk, a drive not ready, a sharing or lock violation), and
  // the executable formats it cannot load.
  if (error >= ERROR_WRITE_PROTECT && error <= ERROR_SHARING_BUFFER_EXCEEDED) {
    return EACCES;
  }
  if (error >= ERROR_INVALID_STARTING_CODESEG &&
      error <= ERROR_INFLOOP_IN_RELOC_CHAIN) {
    return ENOEXEC;
  }
  return EINVAL;
}
