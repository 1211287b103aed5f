// Everything the program asks of the system, in the terms its callers need.
// platform_posix.cpp answers it with POSIX calls, platform_windows.cpp with
// the Windows API and its C runtime; nothing else in the tree calls the
// system.
//
// A file is a descriptor of the C runtime on both: an int, -1 for none,
// with the standard streams at 1 and 2. Every call that fails leaves the
// reason in errno, for errorDescription.
#ifndef MORVEX_BASE_PLATFORM_H_
#define MORVEX_BASE_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

constexpr int StandardOutputFile = 1;
constexpr int StandardErrorFile = 2;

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
};

// Tells the platform that |argv| holds main's own arguments, as the
// command line gave them; on Windows the paths among them then reach the
// system in the command line's own form (see openDatabase). Nothing on
// POSIX, whose arguments are the system's bytes already.
void takeCommandLine(int argc, char** argv);

// Opens |path| for reading without any translation of its bytes; -1 when
// it cannot. On POSIX the path is passed to the system as given; on Windows
// one of the arguments that takeCommandLine named is opened by the command
// line's UTF-16 form of it, since its bytes in the ANSI code page may name
// another file or none, any other path by its bytes in that code page, and
// a path longer than MAX_PATH in the \\?\ form of its full path.
int openDatabase(const char* path);

// What |fd| is; false, with |status| left as it was, when the system cannot
// tell.
bool fileStatus(int fd, FileStatus& status);

// Whether |fd|, whose status is |status|, cannot be read at offsets (a pipe,
// a terminal), and must be copied before it is read. A regular file costs
// no call.
bool isStream(int fd, const FileStatus& status);

// The size of the file |fd|, 0 when the system cannot tell.
std::uint64_t fileSize(int fd);

// Reads up to |count| bytes at |offset| without moving any file position,
// resuming after a signal. The count read, 0 at the end, -1 on failure.
std::ptrdiff_t readAt(int fd, void* bytes, std::size_t count,
                      std::uint64_t offset);

// Reads up to |count| bytes of a stream as they arrive, resuming after a
// signal. The count read, 0 at its end, -1 on failure.
std::ptrdiff_t readStream(int fd, void* bytes, std::size_t count);

// A new empty file in the user's temporary folder ($TMPDIR or /tmp on
// POSIX, GetTempPath's folder on Windows) that nobody else can open and
// that the system removes when it is closed; -1 when none can be made.
// |scratch|, TemporaryFileScratch bytes that hold nothing yet, takes the
// names that it makes on the way, which may be too long for the stack.
constexpr std::size_t TemporaryFileScratch = 4096;
int openTemporaryFile(char* scratch);

// While one lives, a write past the process's file-size limit fails as a
// full disk does, rather than end the process (POSIX: SIGXFSZ is ignored).
// Windows has no such limit, and this is nothing there.
class FileSizeLimitAsFailure {
 public:
  FileSizeLimitAsFailure();
  // Keeps errno as it was.
  ~FileSizeLimitAsFailure();
  FileSizeLimitAsFailure(const FileSizeLimitAsFailure&) = delete;
  FileSizeLimitAsFailure& operator=(const FileSizeLimitAsFailure&) = delete;

 private:
  alignas(std::max_align_t) unsigned char before_[160];
};

// One write of up to |count| bytes, as the system takes it: the count
// written, or -1. Standard output, standard error and the files of
// createOutputFile are text streams on Windows, where every "\n" goes out
// as "\r\n"; the count is then of the bytes given.
// A constant pointer rather than a function, so that on POSIX the writer's
// flush, once a listing line, calls the system's write straight.
extern std::ptrdiff_t (*const writeSome)(int fd, const void* bytes,
                                         std::size_t count);

// Writes all |count| bytes to |fd|, resuming after a short write and a
// signal, and after waiting where a non-blocking descriptor took no more;
// false when a write fails.
bool writeAll(int fd, const void* bytes, std::size_t count);

// The most parts that one call of writeParts takes.
constexpr std::size_t MostWriteParts = 8;

// Writes the |parts| one after the other as writeAll does, in one call when
// the system takes them whole, and without allocating.
// Requires: at most MostWriteParts parts.
bool writeParts(int fd, std::span<const std::string_view> parts);

// Where the process was given a console window of its own (on Windows,
// started by a double-click or by files dropped on it), says there how the
// program is run and waits for a key, so that the window stays until what
// it shows has been read. Nothing anywhere else: not in a console that
// another process shares, nor with a redirected standard handle or a
// hidden window, nor on POSIX.
void holdAConsoleOfItsOwn();

// Opens the file named by |name| followed by |suffix| for writing, creating
// it when it is not there (permission bits 0664 less the umask on POSIX)
// but keeping what it holds: emptyFile empties it once the caller knows
// which file it is. -1 when it cannot, or when the name is longer than the
// system takes. |name| is taken as openDatabase takes a path.
int createOutputFile(const char* name, std::string_view suffix);

// Cuts the regular file |fd| to nothing; false when it cannot.
bool emptyFile(int fd);

// Closes |fd|; false when the system reports a failure, as it may for a
// write that it deferred.
bool closeFile(int fd);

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
