// The listing of the v command: one line per record, in index order.
#ifndef MORVEX_COMMANDS_LIST_RECORDS_H_
#define MORVEX_COMMANDS_LIST_RECORDS_H_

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

#endif  // MORVEX_COMMANDS_LIST_RECORDS_H_
