// The record text of the e and p commands.
#ifndef MORVEX_COMMANDS_PRINT_RECORD_H_
#define MORVEX_COMMANDS_PRINT_RECORD_H_

#include <cstddef>
#include <cstdint>

#include "base/input_file.h"
#include "base/output_file.h"

// Writes the full text of the first record of the database |file| (opened
// and at its start) whose unique ID is |uniqueID|: a memo's text; a to-do's
// description in brackets, then its note; an address's stored fields, each
// behind its label, a reading on a line of its own.
//
// Raises UnsupportedPDB, UnexpectedEOF, or ErrorMessage when no record has
// the ID; before raising, it has written nothing.
void printRecord(InputFile& file, std::uint32_t uniqueID, OutputFile& out);

// The most bytes the text adds to the record's own: the 19 address labels
// right-aligned in 9 bytes, each with the reading's prefix of 10 and a
// newline. Every text comes from the file, so the record text is at most
// the file's size plus this.
constexpr std::size_t RecordTextOverhead = 19 * (9 + 10 + 1);

#endif  // MORVEX_COMMANDS_PRINT_RECORD_H_
