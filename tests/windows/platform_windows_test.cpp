// The Windows side of the platform seam: what the POSIX side's tests prove
// through descriptors, here through the C runtime and the Windows API.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which it needs.
#include <direct.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "base/platform.h"
#include "base/platform_windows.h"

namespace {

// GetTempPathA's path ends in a backslash, so callers append a name to it directly.
std::string temporaryFolder() {
  char folder[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof folder, folder);
  return std::string(folder, length);
}

// A file of its own in the temporary folder, removed at the end.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& bytes) {
    char name[MAX_PATH];
    // The 0 makes the system pick an unused name and create an empty file there at once, so two
    // ScratchFiles alive together get different paths.
    GetTempFileNameA(temporaryFolder().c_str(), "tst", 0, name);
    path_ = name;
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
              nullptr);
    CloseHandle(file);
  }
  // Tests declare the ScratchFile before the descriptors on it, so these are destroyed first.
  // Windows refuses to delete a file held open without delete sharing.
  ~ScratchFile() { DeleteFileA(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const char* path() const { return path_.c_str(); }

  // The file's bytes as they are on the disk.
  std::string bytes() const {
    DatabaseFile file;
    file.open(path());
    std::string all(file.size(), '\0');
    file.readAt(all.data(), all.size(), 0);
    return all;
  }

 private:
  std::string path_;
};

// The names of the files in |folder| now.
std::set<std::string> filesIn(const std::string& folder) {
  std::set<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // Skipping directories also drops "." and "..", so an empty folder gives an empty set, as
      // does one that can't be searched.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        names.insert(found.cFileName);
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  return names;
}

// An anonymous pipe's two ends as the platform's files.
struct Pipe {
  Pipe() {
    HANDLE from;
    HANDLE to;
    CreatePipe(&from, &to, nullptr, 0);
    read = DatabaseFile(
        FileHandle{_open_osfhandle(reinterpret_cast<intptr_t>(from), 0)});
    writeEnd = _open_osfhandle(reinterpret_cast<intptr_t>(to), 0);
  }
  ~Pipe() { _close(writeEnd); }
  DatabaseFile read;
  int writeEnd;
  WrittenFile write() const { return WrittenFile(FileHandle{writeEnd}); }
};

}  // namespace

TEST(WindowsPlatform, TheDatabaseIsReadAtOffsetsWithoutTranslation) {
  // Line ends, a Ctrl+Z and a NUL: text mode would change or end at each.
  const std::string bytes = std::string("a\r\nb\n\x1a", 6) + '\0' + "zz";
  ScratchFile file(bytes);
  DatabaseFile database;
  ASSERT_TRUE(database.open(file.path()));
  EXPECT_EQ(bytes.size(), database.size());
  char got[16] = {};
  EXPECT_EQ(static_cast<std::ptrdiff_t>(bytes.size()),
            database.readAt(got, sizeof got, 0));
  EXPECT_EQ(bytes, std::string(got, bytes.size()));
  EXPECT_EQ(4, database.readAt(got, 4, 5));
  EXPECT_EQ(bytes.substr(5), std::string(got, 4));
  EXPECT_EQ(0, database.readAt(got, 4, 100));
}

TEST(WindowsPlatform, ADatabaseThatCannotBeOpenedIsDescribedAsPerrorWould) {
  errno = 0;
  DatabaseFile database;
  EXPECT_FALSE(database.open("no such folder\\MemoDB.pdb"));
  EXPECT_STREQ(std::strerror(ENOENT), errorDescription());
}

TEST(WindowsPlatform, SystemErrorsReadAsTheRuntimesOwnCallsGiveThem) {
  // Failures of the runtime's own calls, each with the errno that the
  // runtime gave and the Windows error that it gave it for (_doserrno).
  ScratchFile held("held");
  HANDLE holding = CreateFileA(held.path(), GENERIC_READ, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holding);
  ScratchFile there("there");
  const std::string folder = temporaryFolder();
  const std::string missing = folder + "missing.pdb";
  const std::string inMissing = folder + "missing\\MemoDB.pdb";
  const std::string invalid = folder + "a<b";
  const struct {
    const char* what;
    std::function<int()> fail;
    int expected;
  } cases[] = {
      {"a file that is not there",
       [&] { return _open(missing.c_str(), _O_RDONLY); }, ENOENT},
      {"a folder that is not there",
       [&] { return _open(inMissing.c_str(), _O_RDONLY); }, ENOENT},
      {"a folder opened as a file",
       [&] { return _open(folder.c_str(), _O_RDONLY); }, EACCES},
      {"a file that another holds unshared",
       [&] { return _open(held.path(), _O_RDONLY); }, EACCES},
      {"a name that no file can have",
       [&] { return _open(invalid.c_str(), _O_RDONLY); }, EINVAL},
      {"a file that is there, made anew",
       [&] {
         return _open(there.path(), _O_WRONLY | _O_CREAT | _O_EXCL, _S_IWRITE);
       },
       EEXIST},
      {"a folder that is there, made anew",
       [&] { return _mkdir(folder.c_str()); }, EEXIST},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    errno = 0;
    _doserrno = 0;
    ASSERT_EQ(-1, c.fail());
    EXPECT_EQ(c.expected, errno);
    EXPECT_EQ(errno, errnoOfSystemError(_doserrno)) << _doserrno;
  }
  CloseHandle(holding);
}

TEST(WindowsPlatform, OutputFilesAreTextStreamsKeptUntilEmptied) {
  ScratchFile file("old text that is longer\n");
  CreatedFile out;
  ASSERT_TRUE(out.create(file.path(), ""));
  EXPECT_EQ("old text that is longer\n", file.bytes());
  ASSERT_TRUE(out.empty());
  EXPECT_EQ("", file.bytes());
  ASSERT_TRUE(out.writeAll("one\ntwo\r\n", 9));
  ASSERT_TRUE(out.close());
  EXPECT_EQ("one\r\ntwo\r\r\n", file.bytes());
}

TEST(WindowsPlatform, AFileIsKnownByItsVolumeAndIndex) {
  // Each name opened for reading, and for writing as UID.txt is, against
  // the file itself, by FILE_ID_INFO and by the file index that FAT32 and
  // exFAT give in its place (wine answers both).
  ScratchFile one("1");
  ScratchFile other("2");
  const std::string linked = std::string(one.path()) + ".link";
  ASSERT_TRUE(CreateHardLinkA(linked.c_str(), one.path(), nullptr));
  std::string upper = one.path();
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  const struct {
    const char* what;
    std::string path;
    bool same;
  } cases[] = {
      {"the same file", one.path(), true},
      {"a hard link", linked, true},
      {"another letter case", upper, true},
      {"a trailing dot", std::string(one.path()) + ".", true},
      {"another file", other.path(), false},
  };
  DatabaseFile file;
  ASSERT_TRUE(file.open(one.path()));
  FileStatus status;
  ASSERT_TRUE(file.status(status));
  EXPECT_EQ(FileKind::Regular, status.kind);
  EXPECT_FALSE(status.mustCopy);
  FileIdentity indexed;
  ASSERT_TRUE(fileIndexIdentity(file.handle(), indexed));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DatabaseFile read;
    ASSERT_TRUE(read.open(c.path.c_str()));
    CreatedFile written;
    ASSERT_TRUE(written.create(c.path.c_str(), ""));
    FileStatus found[2];
    ASSERT_TRUE(read.status(found[0]));
    ASSERT_TRUE(written.status(found[1]));
    FileIdentity byIndex[2];
    ASSERT_TRUE(fileIndexIdentity(read.handle(), byIndex[0]));
    ASSERT_TRUE(fileIndexIdentity(written.handle(), byIndex[1]));
    for (int i : {0, 1}) {
      SCOPED_TRACE(i == 0 ? "read" : "written");
      EXPECT_EQ(c.same, found[i].identity == status.identity);
      EXPECT_EQ(c.same, byIndex[i] == indexed);
    }
  }
  DeleteFileA(linked.c_str());
}

TEST(WindowsPlatform, PipesAreStreamsNeverTakenForAnotherFile) {
  Pipe one;
  Pipe other;
  FileStatus a, b;
  ASSERT_TRUE(one.read.status(a));
  ASSERT_TRUE(other.read.status(b));
  EXPECT_EQ(FileKind::Pipe, a.kind);
  EXPECT_TRUE(a.mustCopy);
  EXPECT_FALSE(a.identity == b.identity);
  ASSERT_TRUE(one.write().writeAll("PDB\n", 4));
  char got[8];
  EXPECT_EQ(4, one.read.readStream(got, sizeof got));
  EXPECT_EQ("PDB\n", std::string(got, 4));
}

TEST(WindowsPlatform, TheTemporaryFileGoesWhenItIsClosed) {
  // A folder of this test's own as the user's temporary folder, which TMP
  // names, away from the other tests' files.
  const std::string folder = temporaryFolder() + "morvex-tmp-" +
                             std::to_string(GetCurrentProcessId()) + "\\";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  char saved[MAX_PATH + 1];
  const DWORD savedLength = GetEnvironmentVariableA("TMP", saved, sizeof saved);
  SetEnvironmentVariableA("TMP", folder.c_str());
  TemporaryFile copy;
  const bool made = copy.create();
  // And one more at once, whose first choice of name is likely the same.
  {
    TemporaryFile other;
    EXPECT_TRUE(other.create());
  }
  SetEnvironmentVariableA("TMP", savedLength > 0 ? saved : nullptr);
  ASSERT_TRUE(made);
  std::set<std::string> during = filesIn(folder);
  ASSERT_EQ(1u, during.size());
  // Nobody else can open it while it is there: not as the tool opens a
  // database, nor as another program may, sharing everything, as a file
  // to be deleted at its close wants.
  std::string path = folder + *during.begin();
  EXPECT_FALSE(DatabaseFile().open(path.c_str()));
  HANDLE shared =
      CreateFileA(path.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(INVALID_HANDLE_VALUE, shared);
  if (shared != INVALID_HANDLE_VALUE) {
    CloseHandle(shared);
  }
  ASSERT_TRUE(copy.writeAll("a\nb", 3));
  {
    DatabaseFile read = copy.handOn();
    char got[4];
    EXPECT_EQ(3, read.readAt(got, sizeof got, 0));
    EXPECT_EQ("a\nb", std::string(got, 3));
  }
  EXPECT_TRUE(filesIn(folder).empty());
  RemoveDirectoryA(folder.c_str());
}

TEST(WindowsPlatform, PagesAreZeroedAlignedAndGivenBack) {
  constexpr std::size_t Size = 3 * 4096;
  auto* bytes = static_cast<unsigned char*>(allocatePages(Size, true));
  ASSERT_NE(nullptr, bytes);
  EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(bytes) % 4096);
  for (std::size_t i = 0; i < Size; ++i) {
    ASSERT_EQ(0, bytes[i]) << i;
  }
  bytes[Size - 1] = 1;
  freePages(bytes, Size);
  MEMORY_BASIC_INFORMATION region;
  ASSERT_NE(0u, VirtualQuery(bytes, &region, sizeof region));
  EXPECT_EQ(static_cast<DWORD>(MEM_FREE), region.State);
}

TEST(WindowsNames, TheTemporaryFolderMayBeNamedOutsideTheCodePage) {
  // 一時, which 1252 lacks, as the user's temporary folder.
  wchar_t base[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, base);
  const std::wstring folder = std::wstring(base) + L"\u4e00\u6642-" +
                              std::to_wstring(GetCurrentProcessId()) + L"\\";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  wchar_t saved[MAX_PATH + 1];
  const DWORD savedLength = GetEnvironmentVariableW(L"TMP", saved, MAX_PATH);
  SetEnvironmentVariableW(L"TMP", folder.c_str());
  {
    TemporaryFile copy;
    const bool made = copy.create();
    SetEnvironmentVariableW(L"TMP", savedLength > 0 ? saved : nullptr);
    ASSERT_TRUE(made);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"mvx*").c_str(), &found);
    EXPECT_NE(INVALID_HANDLE_VALUE, search);
    FindClose(search);
  }
  EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}
