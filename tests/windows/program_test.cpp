// morvex.exe run whole as a Windows host runs it: the samples' listing and
// every record by p and e with Windows line ends, every error line and
// status, a Japanese path, the refused outputs and a database through a
// named pipe.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which it needs.
#include <gtest/gtest.h>

#include <initializer_list>
#include <list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/input_file.h"
#include "base/output_file.h"
#include "base/platform.h"
#include "commands/list_records.h"
#include "commands/print_record.h"
#include "tests/support/file_io.h"

namespace {

// Windows hands the parent all 32 bits of the exit status, so -1 arrives whole and not cut to 255
// as on Linux.
constexpr DWORD UsageStatus = 0xFFFFFFFF;  // -1 from main.

// Cuts the running test program's path after its last separator, so "C:\\t\\tests.exe" and
// "morvex.exe" give "C:\\t\\morvex.exe". The result doesn't depend on the current directory.
std::string besideThisProgram(const std::string& name) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1) + name;
}

// |text| in the ANSI code page as UTF-16, and back: what the system makes
// of a name that passes from one to the other.
std::wstring wide(const std::string& text) {
  std::wstring converted(text.size(), L'\0');
  converted.resize(MultiByteToWideChar(
      CP_ACP, 0, text.data(), static_cast<int>(text.size()), converted.data(),
      static_cast<int>(converted.size())));
  return converted;
}

std::string ansi(const std::wstring& text) {
  std::string converted(2 * text.size(), '\0');
  converted.resize(WideCharToMultiByte(
      CP_ACP, 0, text.data(), static_cast<int>(text.size()), converted.data(),
      static_cast<int>(converted.size()), nullptr, nullptr));
  return converted;
}

std::string sample(const std::string& name) {
  return besideThisProgram("examples\\" + name);
}

// Every "\n" as "\r\n": what a text stream makes of the bytes.
std::string withWindowsLineEnds(const std::string& text) {
  std::string lines;
  for (char c : text) {
    // A "\r" already before the "\n" is not taken into account, so "a\r\n" becomes "a\r\r\n", just
    // as a text stream would write it.
    if (c == '\n') {
      lines += '\r';
    }
    lines += c;
  }
  return lines;
}

std::string readWhole(HANDLE file) {
  // The child wrote through an inherited copy of this handle, which shares one file position with
  // it, so that position stands after the output until it is moved back.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  std::string bytes;
  char block[65536];
  DWORD got;
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) {
    bytes.append(block, got);
  }
  return bytes;
}

std::string fileBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return "(missing)";
  }
  std::string bytes = readWhole(file);
  CloseHandle(file);
  return bytes;
}

std::string fileBytes(const std::string& path) { return fileBytes(wide(path)); }

// What the commands themselves write for |database|: the listing, or the
// record |uniqueID|, with no translation of the line ends.
std::string commandOutput(const std::string& database, bool list,
                          std::uint32_t uniqueID = 0) {
  DatabaseFile opened;
  opened.open(database.c_str());
  InputFile file(std::move(opened));
  TemporaryFile copy;
  copy.create();
  {
    OutputFile out(copy, true);
    if (list) {
      listRecords(file, out);
    } else {
      printRecord(file, uniqueID, out);
    }
  }
  DatabaseFile written = copy.handOn();
  std::string bytes(written.size(), '\0');
  written.readAt(bytes.data(), bytes.size(), 0);
  return bytes;
}

// Compared as a whole, so that stray text on the other stream fails a test as much as a wrong
// status does.
struct Outcome {
  DWORD status = 0;
  std::string out = "";
  std::string err = "";
  bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by the argument's type when a comparison fails. The cast shows UsageStatus
// as -1.
void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "{status " << static_cast<int>(outcome.status) << ", out "
       << testing::PrintToString(outcome.out) << ", err "
       << testing::PrintToString(outcome.err) << "}";
}

HANDLE capturingFile() {
  // TRUE makes the handle inheritable; without it the child could not write to the file.
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  char name[MAX_PATH];
  char folder[MAX_PATH + 1];
  GetTempPathA(sizeof folder, folder);
  GetTempFileNameA(folder, "out", 0, name);
  // The system deletes the file when its last handle closes, so nothing has to remember the name.
  // The output is therefore read back through this same handle and not by opening the path again.
  return CreateFileA(
      name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
      &inherited, CREATE_ALWAYS,
      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// A variable of this process's environment set to |value|, or removed
// when that is null, for as long as it lives: what a program started
// meanwhile inherits.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    had_ = size > 0;
    saved_.resize(size);
    saved_.resize(GetEnvironmentVariableW(name, saved_.data(), size));
    SetEnvironmentVariableW(name, value);
  }
  ~EnvironmentVariable() {
    SetEnvironmentVariableW(name_, had_ ? saved_.c_str() : nullptr);
  }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  const wchar_t* name_;
  bool had_;
  std::wstring saved_;
};

struct Variable {
  const wchar_t* name;
  const wchar_t* value;  // Null to remove it.
};

// Runs morvex.exe in |directory| with the command line "morvex ARGUMENTS",
// as typed, standard input at NUL, standard error into a file and standard
// output into one too, or onto |output| when it is given, and with the
// |environment| changed. In UTF-16, as a host passes names that its ANSI
// code page lacks.
Outcome runMorvex(const std::wstring& arguments, const std::wstring& directory,
                  HANDLE output = nullptr,
                  const std::vector<Variable>& environment = {}) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ, &inherited,
                          OPEN_EXISTING, 0, nullptr);
  HANDLE out = output ? output : capturingFile();
  HANDLE err = capturingFile();
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in;
  start.hStdOutput = out;
  start.hStdError = err;
  PROCESS_INFORMATION process = {};
  std::wstring program = wide(besideThisProgram("morvex.exe"));
  std::wstring commandLine = L"morvex " + arguments;
  Outcome outcome;
  // Changed only now, since the captures above go into the temporary
  // folder that they may name.
  std::list<EnvironmentVariable> changed;
  for (const Variable& variable : environment) {
    changed.emplace_back(variable.name, variable.value);
  }
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                      TRUE, 0, nullptr, directory.c_str(), &start, &process)) {
    outcome.err = "(not started)";
  } else {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &outcome.status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  changed.clear();
  if (!output) {
    outcome.out = readWhole(out);
    CloseHandle(out);
  }
  outcome.err = readWhole(err) + outcome.err;
  CloseHandle(err);
  CloseHandle(in);
  return outcome;
}

// The same with the command line in the ANSI code page.
Outcome runMorvex(const std::string& arguments, const std::string& directory,
                  HANDLE output = nullptr) {
  return runMorvex(wide(arguments), wide(directory), output);
}

// A fresh folder with the samples in it, removed with everything in it.
class SampleFolder {
 public:
  SampleFolder() {
    char folder[MAX_PATH + 1];
    GetTempPathA(sizeof folder, folder);
    path_ = std::string(folder) + "morvex-test-" +
            std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(GetTickCount64());
    CreateDirectoryA(path_.c_str(), nullptr);
    for (const char* name : {"MemoDB.pdb", "ToDoDB.pdb", "AddressDB.pdb"}) {
      CopyFileA(sample(name).c_str(), file(name).c_str(), FALSE);
    }
  }
  ~SampleFolder() { removeAll(L"\\\\?\\" + wide(path_)); }
  SampleFolder(const SampleFolder&) = delete;
  SampleFolder& operator=(const SampleFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const {
    return path_ + "\\" + name;
  }
  std::wstring file(const std::wstring& name) const {
    return wide(path_) + L"\\" + name;
  }

 private:
  // With the UTF-16 calls, so that names outside the code page go too,
  // and in the \\?\ form, so that long ones do.
  static void removeAll(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
          continue;
        }
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          removeAll(folder + L"\\" + name);
        } else {
          DeleteFileW((folder + L"\\" + name).c_str());
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
  }

  std::string path_;
};

// The unique IDs of a listing, in its order: the six digits after the
// four flags.
std::vector<std::string> uniqueIDs(const std::string& listing) {
  // The listing has to end with "\n": the last find then lands on its final character, and the 1
  // added makes |line| equal the size, which ends the loop.
  std::vector<std::string> ids;
  for (std::size_t line = 0; line < listing.size();
       line = listing.find('\n', line) + 1) {
    // The flags take columns 0 to 3 and column 4 is passed over, so the digits are columns 5 to
    // 10.
    ids.push_back(listing.substr(line + 5, 6));
  }
  return ids;
}

// Each name here has to be among those that SampleFolder copies, since the tests open them inside
// its folder.
const char* const Samples[] = {"MemoDB.pdb", "ToDoDB.pdb", "AddressDB.pdb"};

}  // namespace

TEST(WindowsProgram, ListsAndWritesEverySampleRecordWithWindowsLineEnds) {
  SampleFolder folder;
  for (const char* name : Samples) {
    SCOPED_TRACE(name);
    const std::string listing = commandOutput(folder.file(name), true);
    // An empty listing has no IDs, and the loop below would then pass without checking a record.
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ((Outcome{0, withWindowsLineEnds(listing), ""}),
              runMorvex(std::string("v ") + name, folder.path()));
    for (const std::string& uid : uniqueIDs(listing)) {
      SCOPED_TRACE(uid);
      // The listing's digits are hexadecimal: "0013a7" is read as 5031.
      const std::string record = withWindowsLineEnds(commandOutput(
          folder.file(name), false, std::stoul(uid, nullptr, 16)));
      EXPECT_EQ((Outcome{0, record, ""}),
                runMorvex("p " + std::string(name) + " " + uid, folder.path()));
      EXPECT_EQ((Outcome{0, "", ""}),
                runMorvex("e " + std::string(name) + " " + uid, folder.path()));
      // The file is named by the UID as passed, here all six digits, and holds the same bytes that
      // p sent to standard output.
      EXPECT_EQ(record, fileBytes(folder.file(uid + ".txt")));
    }
  }
}

TEST(WindowsProgram, ErrorLinesAndStatusesAreThoseOfLinux) {
  SampleFolder folder;
  const std::string memo = fileBytes(folder.file("MemoDB.pdb"));
  saveFile(folder.file("cut.pdb"), memo.substr(0, 80));
  saveFile(folder.file("junk.pdb"), "NotADatabase");
  // A path whose report line is longer than the line that writeParts
  // joins on its stack, and goes out part by part; of short names, which
  // any file system takes, in a folder that is not there.
  std::string longPath = "missing";
  while (longPath.size() < 5000) {
    longPath += "\\folder";
  }
  const std::string usage = withWindowsLineEnds(
      "morvex 1.01 -- PDB-Plugin for QRN\n"
      "usage:\n"
      "       morvex v MemoDB.pdb\n"
      "       morvex e MemoDB.pdb UID\n"
      "       morvex p MemoDB.pdb UID\n");
  const struct {
    std::string arguments;
    Outcome outcome;
  } cases[] = {
      {"", {UsageStatus, "", usage}},
      {"v", {UsageStatus, "", usage}},
      {"x MemoDB.pdb", {2, "", "morvex: xunsupported command.\r\n"}},
      {"e MemoDB.pdb", {2, "", "morvex: -e option needs UID.\r\n"}},
      {"p MemoDB.pdb", {2, "", "morvex: -p option needs UID.\r\n"}},
      {"v missing.pdb", {1, "", "missing.pdb: No such file or directory\r\n"}},
      {"v " + longPath, {1, "", longPath + ": No such file or directory\r\n"}},
      {"e missing.pdb 1",
       {1, "", "missing.pdb: No such file or directory\r\n"}},
      {"p MemoDB.pdb 1a2b",
       {2, "", "morvex: MemoDB.pdb: 001a2bno such UID.\r\n"}},
      {"v junk.pdb", {2, "", "morvex: junk.pdb: unsupported .PDB file.\r\n"}},
      {"v cut.pdb",
       {2, "", "morvex: cut.pdb: unexpected EOF. The file may be broken.\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.substr(0, 20));
    EXPECT_EQ(c.outcome, runMorvex(c.arguments, folder.path()));
  }
  EXPECT_EQ("(missing)", fileBytes(folder.file("1.txt")));
  // Not expanded by the runtime: the pattern is a name that is not there.
  Outcome pattern = runMorvex("v *.pdb", folder.path());
  EXPECT_EQ(1u, pattern.status);
  EXPECT_EQ(0u, pattern.err.rfind("*.pdb: ", 0)) << pattern.err;
}

TEST(WindowsProgram, AJapanesePathOpensAndIsShownAsTyped) {
  // The ANSI calls read a name's bytes in the active code page, so the bytes below spell these
  // characters only under 932.
  if (GetACP() != 932) {
    GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not Shift_JIS";
  }
  SampleFolder folder;
  // 住所録表.pdb: the last character's second byte is a backslash.
  const std::string name = "\x8f\x5a\x8f\x8a\x98\x5e\x95\x5c.pdb";
  // Code that looks for "\\" byte by byte would take the second half of that character for a
  // folder separator and split the name there.
  ASSERT_TRUE(CopyFileA(folder.file("AddressDB.pdb").c_str(),
                        folder.file(name).c_str(), FALSE))
      << GetLastError();
  // Taken from the copy under the plain name, which has the same bytes, so the expected text
  // doesn't depend on opening the Japanese path.
  const std::string listing =
      withWindowsLineEnds(commandOutput(folder.file("AddressDB.pdb"), true));
  EXPECT_EQ((Outcome{0, listing, ""}), runMorvex("v " + name, folder.path()));
  EXPECT_EQ((Outcome{2, "", "morvex: " + name + ": 000001no such UID.\r\n"}),
            runMorvex("p " + name + " 1", folder.path()));
  // 記録: the UID as typed names the file.
  const std::string uid = "\x8b\x4c\x98\x5e";
  // The typed UID has no hexadecimal digits and is looked up as 0, which the message shows as
  // 000000.
  EXPECT_EQ((Outcome{2, "", "morvex: " + name + ": 000000no such UID.\r\n"}),
            runMorvex("e " + name + " " + uid, folder.path()));
  // Empty and not "(missing)": with the database open, e creates its output file before it finds
  // that there is no such record.
  EXPECT_EQ("", fileBytes(folder.file(uid + ".txt")));
}

TEST(WindowsProgram, RefusesToWriteIntoTheDatabase) {
  SampleFolder folder;
  const std::string memo = fileBytes(folder.file("MemoDB.pdb"));
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE appended =
      CreateFileA(folder.file("MemoDB.pdb").c_str(), FILE_APPEND_DATA,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, appended);
  EXPECT_EQ(
      (Outcome{2, "",
               "morvex: MemoDB.pdb: can't write to standard output.\r\n"}),
      runMorvex("v MemoDB.pdb", folder.path(), appended));
  CloseHandle(appended);
  saveFile(folder.file("13a7.txt"), memo);
  EXPECT_EQ((Outcome{2, "", "morvex: 13a7.txt: can't open the file.\r\n"}),
            runMorvex("e 13a7.txt 13a7", folder.path()));
  EXPECT_EQ(memo, fileBytes(folder.file("MemoDB.pdb")));
  EXPECT_EQ(memo, fileBytes(folder.file("13a7.txt")));
}

TEST(WindowsProgram, ReadsADatabaseThroughANamedPipe) {
  SampleFolder folder;
  const std::string memo = fileBytes(folder.file("MemoDB.pdb"));
  const std::string listing =
      withWindowsLineEnds(commandOutput(folder.file("MemoDB.pdb"), true));
  const std::string pipe =
      "\\\\.\\pipe\\morvex-test-" + std::to_string(GetCurrentProcessId());
  const std::wstring missing = wide(folder.file("missing"));
  // A temporary folder whose copy's name is longer than MAX_PATH.
  const std::wstring deep =
      wide(folder.file(std::string(250 - folder.path().size(), 'd')));
  ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  const Outcome notCopied = {1, "", pipe + ": No such file or directory\r\n"};
  const struct {
    const char* what;
    bool disconnects;  // Rather than close its end.
    std::vector<Variable> environment;
    Outcome outcome;
  } cases[] = {
      {"the server disconnects", true, {}, {0, listing, ""}},
      {"the server closes its end", false, {}, {0, listing, ""}},
      {"TMP names no folder", true, {{L"TMP", missing.c_str()}}, notCopied},
      {"TEMP names no folder, and no TMP",
       true,
       {{L"TMP", nullptr}, {L"TEMP", missing.c_str()}},
       notCopied},
      {"TMP names a folder near MAX_PATH",
       true,
       {{L"TMP", deep.c_str()}},
       {0, listing, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Listening before morvex starts: its open finds the pipe ready.
    HANDLE server = CreateNamedPipeA(
        pipe.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, server);
    OVERLAPPED connected = {};
    connected.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_FALSE(ConnectNamedPipe(server, &connected));
    ASSERT_EQ(static_cast<DWORD>(ERROR_IO_PENDING), GetLastError());
    std::thread feeder([&] {
      DWORD ignored;
      if (GetOverlappedResult(server, &connected, &ignored, TRUE)) {
        OVERLAPPED written = {};
        written.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        DWORD count;
        if (WriteFile(server, memo.data(), static_cast<DWORD>(memo.size()),
                      nullptr, &written) ||
            GetLastError() == ERROR_IO_PENDING) {
          GetOverlappedResult(server, &written, &count, TRUE);
        }
        FlushFileBuffers(server);
        if (c.disconnects) {
          DisconnectNamedPipe(server);
        } else {
          CloseHandle(server);
          server = INVALID_HANDLE_VALUE;
        }
        CloseHandle(written.hEvent);
      }
    });
    Outcome outcome = runMorvex(wide("v " + pipe), wide(folder.path()), nullptr,
                                c.environment);
    feeder.join();
    CloseHandle(connected.hEvent);
    if (server != INVALID_HANDLE_VALUE) {
      CloseHandle(server);
    }
    EXPECT_EQ(c.outcome, outcome);
  }
}

// Names as a user types them, on the code page of a Western system (1252)
// and of a Japanese one (932): the suite runs in a prefix of each.
TEST(WindowsNames, EveryNameOpensTheFileItNamesShownInTheCodePage) {
  SampleFolder folder;
  const std::string memos = commandOutput(folder.file("MemoDB.pdb"), true);
  const std::string todos = commandOutput(folder.file("ToDoDB.pdb"), true);
  // メモ帳.pdb, which 1252 lacks; Réunion.pdb beside Reunion.pdb, which the
  // best fit of 932 takes it for.
  const std::wstring japanese = L"\u30e1\u30e2\u5e33.pdb";
  const std::wstring accented = L"R\u00e9union.pdb";
  ASSERT_TRUE(CopyFileW(folder.file(L"MemoDB.pdb").c_str(),
                        folder.file(japanese).c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(folder.file(L"ToDoDB.pdb").c_str(),
                        folder.file(accented).c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(folder.file(L"MemoDB.pdb").c_str(),
                        folder.file(L"Reunion.pdb").c_str(), FALSE));
  // 記録.txt, the database that e 記録.txt 記録 would write into.
  const std::wstring stem = L"\u8a18\u9332";
  ASSERT_TRUE(CopyFileW(folder.file(L"MemoDB.pdb").c_str(),
                        folder.file(stem + L".txt").c_str(), FALSE));
  const std::wstring here = wide(folder.path());
  const struct {
    std::wstring arguments;
    Outcome outcome;
  } cases[] = {
      {L"v " + japanese, {0, withWindowsLineEnds(memos), ""}},
      {L"v " + accented, {0, withWindowsLineEnds(todos), ""}},
      {L"p " + japanese + L" 1",
       {2, "", "morvex: " + ansi(japanese) + ": 000001no such UID.\r\n"}},
      {L"v missing" + japanese,
       {1, "", "missing" + ansi(japanese) + ": No such file or directory\r\n"}},
      {L"e " + stem + L".txt " + stem,
       {2, "", "morvex: " + ansi(stem) + ".txt: can't open the file.\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ansi(c.arguments));
    EXPECT_EQ(c.outcome, runMorvex(c.arguments, here));
  }
  EXPECT_EQ(fileBytes(folder.file("MemoDB.pdb")),
            fileBytes(folder.file(stem + L".txt")));
}

TEST(WindowsNames, ExportsIntoAFolderNamedOutsideTheCodePage) {
  SampleFolder folder;
  // 13a7記録\memo: the UID is read as far as its digits go, and the rest
  // names the file.
  const std::wstring records = L"13a7\u8a18\u9332";
  ASSERT_TRUE(CreateDirectoryW(folder.file(records).c_str(), nullptr));
  const std::string record = withWindowsLineEnds(
      commandOutput(folder.file("MemoDB.pdb"), false, 0x13a7));
  EXPECT_EQ(
      (Outcome{0, "", ""}),
      runMorvex(L"e MemoDB.pdb " + records + L"\\memo", wide(folder.path())));
  EXPECT_EQ(record,
            fileBytes(L"\\\\?\\" + folder.file(records + L"\\memo.txt")));
}

TEST(WindowsNames, PathsLongerThanMaxPathOpen) {
  SampleFolder folder;
  // 13a7xx...\yy...: the database and UID.txt in it, each path over 260
  // characters from the working folder already.
  const std::wstring inner =
      L"13a7" + std::wstring(150, L'x') + L"\\" + std::wstring(150, L'y');
  const std::wstring root = L"\\\\?\\" + wide(folder.path()) + L"\\";
  ASSERT_TRUE(CreateDirectoryW((root + inner.substr(0, 154)).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((root + inner).c_str(), nullptr));
  ASSERT_TRUE(CopyFileW(folder.file(L"MemoDB.pdb").c_str(),
                        (root + inner + L"\\MemoDB.pdb").c_str(), FALSE));
  const std::string memo = "MemoDB.pdb";
  const std::string listing =
      withWindowsLineEnds(commandOutput(folder.file(memo), true));
  const std::string record =
      withWindowsLineEnds(commandOutput(folder.file(memo), false, 0x13a7));
  const std::wstring database = inner + L"\\MemoDB.pdb";
  ASSERT_GT(database.size(), 260u);
  EXPECT_EQ((Outcome{0, listing, ""}),
            runMorvex(L"v " + database, wide(folder.path())));
  EXPECT_EQ((Outcome{0, "", ""}),
            runMorvex(L"e " + database + L" " + inner + L"\\memo",
                      wide(folder.path())));
  EXPECT_EQ(record, fileBytes(root + inner + L"\\memo.txt"));
}

TEST(WindowsProgram, NeverWaitsForAKeyInAConsoleThatDoesNotShow) {
  // As a host may start it, in a console of its own that no one sees: each
  // run ends at once, with no argument, with one file or two as dropped on
  // it, and with a command.
  const struct {
    const char* how;
    DWORD flags;
  } starts[] = {
      {"a new console, hidden", CREATE_NEW_CONSOLE},
      {"a console without a window", CREATE_NO_WINDOW},
  };
  SampleFolder folder;
  const std::string memo = folder.file("MemoDB.pdb");
  const struct {
    std::string arguments;
    DWORD status;
  } runs[] = {
      {"", UsageStatus},
      {memo, UsageStatus},
      {memo + " " + folder.file("ToDoDB.pdb"), 2},
      {"e MemoDB.pdb 13a7", 0},
  };
  for (const auto& start : starts) {
    for (const auto& run : runs) {
      SCOPED_TRACE(std::string(start.how) + ", arguments " + run.arguments);
      STARTUPINFOA info = {};
      info.cb = sizeof info;
      info.dwFlags = STARTF_USESHOWWINDOW;
      info.wShowWindow = SW_HIDE;
      PROCESS_INFORMATION process = {};
      const std::string program = besideThisProgram("morvex.exe");
      std::string commandLine = "morvex " + run.arguments;
      ASSERT_TRUE(CreateProcessA(program.c_str(), commandLine.data(), nullptr,
                                 nullptr, FALSE, start.flags, nullptr,
                                 folder.path().c_str(), &info, &process))
          << GetLastError();
      const bool ended =
          WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
      if (!ended) {
        TerminateProcess(process.hProcess, 1);
      }
      DWORD status = 0;
      GetExitCodeProcess(process.hProcess, &status);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
      EXPECT_TRUE(ended);
      EXPECT_EQ(run.status, status);
    }
  }
}
