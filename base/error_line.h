// The lines on standard error: the report line of an error, and the
// dispatcher's own lines.
#ifndef MORVEX_BASE_ERROR_LINE_H_
#define MORVEX_BASE_ERROR_LINE_H_

#include <cstddef>
#include <string_view>

#include "base/platform.h"

// The most parts that a line of writeErrorLine may have: the newline is
// one more part of the same write.
constexpr std::size_t MostLineParts = MostWriteParts - 1;

// The |count| parts at |parts| and a newline, as writeErrorLine writes them.
// Requires: |count| <= MostLineParts.
void writeErrorLineParts(const std::string_view* parts, std::size_t count);

// Writes |parts| and a newline on standard error as one line, in one system
// call where the system takes it whole, and without allocating: it also
// tells that memory ran out. Waits as writeAll does, and gives up quietly,
// since there is nowhere left to report a failure.
template <std::size_t Count>
void writeErrorLine(const std::string_view (&parts)[Count]) {
  static_assert(Count <= MostLineParts,
                "a line has at most MostLineParts parts");
  writeErrorLineParts(parts, Count);
}

// The report of an error met once the database was named: "PROGRAM: PATH:
// MESSAGE" and a newline, as writeErrorLine writes it.
void writeReportLine(std::string_view program, std::string_view path,
                     std::string_view message);

#endif  // MORVEX_BASE_ERROR_LINE_H_
