// The lines on standard error: the report line of an error, and the
// dispatcher's own lines.
#ifndef MORVEX_BASE_ERROR_LINE_H_
#define MORVEX_BASE_ERROR_LINE_H_

#include <initializer_list>
#include <string_view>

// Writes |parts| and a newline on standard error as one line, in one system
// call where the system takes it whole, and without allocating: it also
// tells that memory ran out. At most seven parts; waits as writeAll does,
// and gives up quietly, since there is nowhere left to report a failure.
void writeErrorLine(std::initializer_list<std::string_view> parts);

// The report of an error met once the database was named: "PROGRAM: PATH:
// MESSAGE" and a newline, as writeErrorLine writes it.
void writeReportLine(std::string_view program, std::string_view path,
                     std::string_view message);

#endif  // MORVEX_BASE_ERROR_LINE_H_
