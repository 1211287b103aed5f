// The lines on standard error, composed here alone.
#include "base/error_line.h"

#include <algorithm>

#include "base/platform.h"

// The array has one slot more than MostLineParts for the newline: seven parts make eight, exactly
// the MostWriteParts that writeParts accepts.
void writeErrorLineParts(const std::string_view* parts, std::size_t count) {
  std::string_view line[MostLineParts + 1];
  std::copy_n(parts, count, line);
  line[count] = "\n";
  WrittenFile::standardError().writeParts({line, count + 1});
}

void writeReportLine(std::string_view program, std::string_view path,
                     std::string_view message) {
  writeErrorLine({program, ": ", path, ": ", message});
}
