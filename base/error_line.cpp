// The lines on standard error, composed here alone.
#include "base/error_line.h"

#include <algorithm>

#include "base/platform.h"

void writeErrorLine(std::initializer_list<std::string_view> parts) {
  constexpr std::size_t MostParts = 7;
  std::string_view line[MostParts + 1];
  std::size_t count = std::min(parts.size(), MostParts);
  std::copy_n(parts.begin(), count, line);
  line[count++] = "\n";
  writeParts(StandardErrorFile, {line, count});
}

void writeReportLine(std::string_view program, std::string_view path,
                     std::string_view message) {
  writeErrorLine({program, ": ", path, ": ", message});
}
