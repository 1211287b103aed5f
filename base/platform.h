// Everything the program asks of the system, in the terms its callers need.
// platform_posix.cpp answers it with POSIX calls, platform_windows.cpp with
// the Windows API and its C runtime; nothing else in the tree calls the
// system.
//
// A file is one of the typed files below, each owning the handle that the
// system gave it, so that nothing reads the file it writes or writes the
// database. Every call that fails leaves the reason in errno, for
// errorDescription, unless it says otherwise.
#ifndef MORVEX_BASE_PLATFORM_H_
#define MORVEX_BASE_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

// The system's own handle of an open file, as a platform file keeps it: a
// descriptor on POSIX, the C runtime's on Windows, whose text streams the
// output needs. Named by a type of its own, so that no count or offset is
// taken for a file.
enum class FileHandle : int { None = -1 };

// What the tool tells files apart by: whether it can read one at offsets and
// take whole buffers (Regular), whether its own output could be fed back
// to it (Pipe: a FIFO, a Windows pipe), or neither (Other: a terminal, a
// device, a directory).
enum class FileKind { Other, Regular, Pipe };

// Which file an open file is: on POSIX its device and inode, on Windows
// its volume's serial number and its file index on that volume.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
  FileKind kind = FileKind::Other;
  FileIdentity identity;
  // Whether the file cannot be read at offsets (a pipe, a terminal), and
  // must be copied before it is read. Asked only of a database, and at no
  // cost for a regular file.
  bool mustCopy = false;
};

// Tells the platform that |argv| holds main's own arguments, as the
// command line gave them; on Windows the paths among them then reach the
// system in the command line's own form (see DatabaseFile::open). Nothing
// on POSIX, whose arguments are the system's bytes already.
void takeCommandLine(int argc, char** argv);

// The file a database is read from: opened by its path, or the copy of a
// stream that TemporaryFile hands on. Closed when it goes, as are the
// files below that own theirs, with errno kept.
class DatabaseFile {
 public:
  DatabaseFile() = default;
  // Takes over |handle|, open for reading; the tests' way in.
  explicit DatabaseFile(FileHandle handle) : handle_(handle) {}
  ~DatabaseFile();
  DatabaseFile(DatabaseFile&& other) noexcept
      : handle_(std::exchange(other.handle_, FileHandle::None)) {}
  // Closes the file held here at once, and takes |other|'s.
  DatabaseFile& operator=(DatabaseFile&& other) noexcept {
    if (this != &other) {
      DatabaseFile gone(std::move(*this));
      handle_ = std::exchange(other.handle_, FileHandle::None);
    }
    return *this;
  }

  // Opens |path| for reading without any translation of its bytes; false
  // when it cannot. On POSIX the path is passed to the system as given; on
  // Windows one of the arguments that takeCommandLine named is opened by
  // the command line's UTF-16 form of it, since its bytes in the ANSI code
  // page may name another file or none, any other path by its bytes in that
  // code page, and a path longer than the system's limit in the \\?\ form
  // of its full path.
  // Requires: no file is open here yet.
  bool open(const char* path);

  bool isOpen() const { return handle_ != FileHandle::None; }
  // The system's handle, which stays this file's: for the tests.
  FileHandle handle() const { return handle_; }

  // What the file is; false, with |status| left as it was, when the system
  // cannot tell.
  bool status(FileStatus& status) const;

  // The size of the file; 0, with errno left as it was, when the system
  // cannot tell: the reader then meets the end at once, as in an empty file.
  std::uint64_t size() const;

  // Reads up to |count| bytes at |offset| without moving any file position,
  // resuming after a signal. The count read, 0 at the end, -1 on failure.
  std::ptrdiff_t readAt(void* bytes, std::size_t count,
                        std::uint64_t offset) const;

  // Reads up to |count| bytes of a stream as they arrive, resuming after a
  // signal. The count read, 0 at its end, -1 on failure.
  std::ptrdiff_t readStream(void* bytes, std::size_t count) const;

 private:
  FileHandle handle_ = FileHandle::None;
};

// The most parts that one call of writeParts takes.
constexpr std::size_t MostWriteParts = 8;

// A file written, which stays its owner's: standard output or standard
// error, or one of the files below that own theirs. A copy is one more view
// of the same file, and no more open than it. Standard output, standard
// error and UID.txt are text streams on Windows, where every "\n" goes out
// as "\r\n"; a count is then of the bytes given.
class WrittenFile {
 public:
  // Writes to |handle|, open for writing, which stays its owner's.
  explicit constexpr WrittenFile(FileHandle handle) : handle_(handle) {}
  // Leaves the file open: those below that own theirs close it.
  ~WrittenFile() = default;
  WrittenFile(const WrittenFile&) = default;
  WrittenFile& operator=(const WrittenFile&) = delete;

  static const WrittenFile& standardOutput() {
    static constexpr WrittenFile file(FileHandle{1});
    return file;
  }
  static const WrittenFile& standardError() {
    static constexpr WrittenFile file(FileHandle{2});
    return file;
  }

  bool isOpen() const { return handle_ != FileHandle::None; }
  // The system's handle, which stays this file's: for the tests.
  FileHandle handle() const { return handle_; }

  // What the file is, as DatabaseFile::status tells it but for mustCopy,
  // which stays false.
  bool status(FileStatus& status) const;

  // One write of up to |count| bytes, as the system takes it: the count
  // written, or -1. Inline over a constant pointer, so that on POSIX the
  // writer's flush, once a listing line, calls the system's write straight.
  std::ptrdiff_t writeSome(const void* bytes, std::size_t count) const {
    return writeOnce(static_cast<int>(handle_), bytes, count);
  }

  // Writes all |count| bytes, resuming after a short write and a signal,
  // and after waiting where a non-blocking descriptor took no more; false
  // when a write fails.
  bool writeAll(const void* bytes, std::size_t count) const;

  // Writes the |parts| one after the other as writeAll does, in one call
  // when the system takes them whole, and without allocating.
  // Requires: at most MostWriteParts parts.
  bool writeParts(std::span<const std::string_view> parts) const;

 protected:
  WrittenFile() = default;

  // Closes the file that a subclass owns; false when the system reports a
  // failure, as it may for a write that it deferred.
  bool closeHandle();

  FileHandle handle_ = FileHandle::None;

 private:
  static std::ptrdiff_t (*const writeOnce)(int handle, const void* bytes,
                                           std::size_t count);
};

// The file of the e command, UID.txt: created when it is not there but
// keeping what it holds until empty says so, once the caller knows which
// file it is. Closed when it goes.
class CreatedFile : public WrittenFile {
 public:
  CreatedFile() = default;
  ~CreatedFile();
  CreatedFile(const CreatedFile&) = delete;
  CreatedFile& operator=(const CreatedFile&) = delete;

  // Opens the file named by |name| followed by |suffix| for writing,
  // creating it when it is not there (permission bits 0664 less the umask
  // on POSIX); false when it cannot, or when the name is longer than the
  // system takes. The name is joined in the platform's static memory, off
  // the stack and the heap. |name| is taken as DatabaseFile::open takes a
  // path.
  // Requires: no file is open here yet.
  bool create(const char* name, std::string_view suffix);

  // Cuts the regular file to nothing; false when it cannot.
  bool empty();

  // Closes it now; false when the system reports a failure, as it may for
  // a write that it deferred.
  bool close() { return closeHandle(); }
};

// The copy of a stream: a new empty file in the user's temporary folder
// ($TMPDIR or /tmp on POSIX, GetTempPath's folder on Windows) that nobody
// else can open and that the system removes when it is closed. Written,
// then handed on to be read. Closed when it goes.
class TemporaryFile : public WrittenFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Makes the file; false when none can be made. Any name made on the way
  // is built in the platform's static memory: one copy is made per run.
  // Requires: no file is open here yet.
  bool create();

  // The file, for the reader from its start; this one holds none after.
  DatabaseFile handOn();
};

// While one lives, a write past the process's file-size limit fails as a
// full disk does, rather than end the process (POSIX: SIGXFSZ is ignored,
// and what it was is kept in the platform). Windows has no such limit,
// and this is nothing there.
// Requires: one at a time.
class FileSizeLimitAsFailure {
 public:
  FileSizeLimitAsFailure();
  // Keeps errno as it was.
  ~FileSizeLimitAsFailure();
  FileSizeLimitAsFailure(const FileSizeLimitAsFailure&) = delete;
  FileSizeLimitAsFailure& operator=(const FileSizeLimitAsFailure&) = delete;
};

// Where the process was given a console window of its own (on Windows,
// started by a double-click or by files dropped on it), says there how the
// program is run and waits for a key, so that the window stays until what
// it shows has been read. Nothing anywhere else: not in a console that
// another process shares, nor with a redirected standard handle or a
// hidden window, nor on POSIX.
void holdAConsoleOfItsOwn();

// Gives up, for good and for every thread to come, what a run needs no
// more once its files are open: on Linux, opening, creating, removing,
// renaming, linking or executing any file, binding or connecting a TCP
// socket, reaching an abstract Unix socket and signalling another process,
// as far as the kernel's Landlock knows each, and gaining privileges
// through an executable. The files already open keep working. Where the
// system cannot confine the process, this leaves it as it was: confinement
// adds protection and is never a failure. The builds with AddressSanitizer
// may still read /proc, /usr and the binary, which their reports need.
// Nothing on Windows.
void confine();

// At least |size| bytes of zeroed memory on page boundaries, straight from
// the system; null when there is none. With |prefault| every page is there
// at once, where the system can do that.
void* allocatePages(std::size_t size, bool prefault);

// Gives back what allocatePages gave, with the same |size|.
void freePages(void* bytes, std::size_t size);

// The C runtime's description of errno, as perror writes it.
const char* errorDescription();

#endif  // MORVEX_BASE_PLATFORM_H_
