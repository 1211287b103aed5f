// Writes a zip archive of a folder that two runs make alike byte for byte:
// its entries sorted by name, stored as they are, every one dated at the
// same given time (in UTC), directories and .exe files with mode 0755 and
// every other file 0644, and no field that a file system fills in. CPack's
// own zip takes each file's change time, which no one can set.
//
//   write_zip ARCHIVE EPOCH FOLDER TOP
//
// The entries are FOLDER's contents under the name TOP/; EPOCH is their
// time in seconds since 1970. Built for the machine that packs the Windows
// build, not for Windows.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::uint32_t crc32(const std::string& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) {
        c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  }
  return c ^ 0xFFFFFFFFu;
}

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The whole of the file at |path|; false when it cannot be read.
bool readFile(const fs::path& path, std::string& bytes) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    return false;
  }
  char buffer[64 * 1024];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    bytes.append(buffer, got);
  }
  const bool read = !std::ferror(in);
  std::fclose(in);
  return read;
}

struct Entry {
  std::string name;
  std::string bytes;
  std::uint32_t mode;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: write_zip ARCHIVE EPOCH FOLDER TOP\n");
    return 2;
  }
  const std::time_t epoch = std::stoll(argv[2]);
  std::tm when = *std::gmtime(&epoch);
  const unsigned dosTime =
      when.tm_hour << 11 | when.tm_min << 5 | when.tm_sec / 2;
  const unsigned dosDate =
      (when.tm_year - 80) << 9 | (when.tm_mon + 1) << 5 | when.tm_mday;
  const fs::path folder = argv[3];
  const std::string top = argv[4];

  std::vector<Entry> entries = {{top + "/", "", 040755}};
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    std::string name =
        top + "/" + fs::relative(item.path(), folder).generic_string();
    if (item.is_directory()) {
      entries.push_back({name + "/", "", 040755});
    } else {
      std::string bytes;
      if (!readFile(item.path(), bytes)) {
        std::fprintf(stderr, "write_zip: cannot read %s\n",
                     item.path().c_str());
        return 1;
      }
      bool program = item.path().extension() == ".exe";
      entries.push_back({name, bytes, program ? 0100755u : 0100644u});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });

  std::string archive;
  std::string directory;
  for (const Entry& entry : entries) {
    const std::uint32_t offset = static_cast<std::uint32_t>(archive.size());
    const std::uint32_t crc = crc32(entry.bytes);
    const auto size = static_cast<std::uint32_t>(entry.bytes.size());
    put32(archive, 0x04034b50);
    put16(archive, 20);  // Version needed: 2.0.
    put16(archive, 0);   // Flags.
    put16(archive, 0);   // Stored.
    put16(archive, dosTime);
    put16(archive, dosDate);
    put32(archive, crc);
    put32(archive, size);
    put32(archive, size);
    put16(archive, static_cast<unsigned>(entry.name.size()));
    put16(archive, 0);  // No extra field.
    archive += entry.name;
    archive += entry.bytes;

    put32(directory, 0x02014b50);
    put16(directory, 3 << 8 | 20);  // Made on Unix, so the modes count.
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, dosTime);
    put16(directory, dosDate);
    put32(directory, crc);
    put32(directory, size);
    put32(directory, size);
    put16(directory, static_cast<unsigned>(entry.name.size()));
    put16(directory, 0);  // Extra field.
    put16(directory, 0);  // Comment.
    put16(directory, 0);  // Disk.
    put16(directory, 0);  // Internal attributes.
    // The mode, and MS-DOS's directory bit for those.
    put32(directory, entry.mode << 16 | (entry.mode & 040000 ? 0x10 : 0));
    put32(directory, offset);
    directory += entry.name;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  put32(archive, 0x06054b50);
  put16(archive, 0);
  put16(archive, 0);
  put16(archive, static_cast<unsigned>(entries.size()));
  put16(archive, static_cast<unsigned>(entries.size()));
  put32(archive, static_cast<std::uint32_t>(directory.size()));
  put32(archive, directoryOffset);
  put16(archive, 0);  // No comment.

  std::FILE* out = std::fopen(argv[1], "wb");
  const bool written = out && std::fwrite(archive.data(), 1, archive.size(),
                                          out) == archive.size();
  if ((out && std::fclose(out) != 0) || !written) {
    std::fprintf(stderr, "write_zip: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
