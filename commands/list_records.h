// The listing of the v command: one line per record, in index order.
#ifndef MORVEX_COMMANDS_LIST_RECORDS_H_
#define MORVEX_COMMANDS_LIST_RECORDS_H_

#include <cstddef>

#include "base/input_file.h"
#include "base/output_file.h"

// Writes the line of every record of the database |file|, opened and at its
// start, to |out|, flushing after each line: the four marks, the unique ID
// in six hexadecimal digits, the category label right-aligned to the widest
// label, and a summary by database kind.
//
// Raises UnsupportedPDB for a database of another kind and UnexpectedEOF
// when the file ends inside a number; the lines written until then stay
// written, the last one unfinished.
void listRecords(InputFile& file, OutputFile& out);

// The most bytes a line adds to the record's own: the marks and unique ID
// ("DXBS abcdef"), the category column with a label of 16 bytes, a to-do's
// widest date ("2031/15/31 ") and status ("[x] 127 "), the note marker and
// the newline. Each record's texts come from its own stretch of the file,
// so a listing writes at most the file's size plus this per record.
constexpr std::size_t ListingLineOverhead = 58;

#endif  // MORVEX_COMMANDS_LIST_RECORDS_H_
