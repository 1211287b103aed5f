// The copy of a stream, a database that cannot be read at offsets (a pipe,
// a FIFO, a terminal), into a file that can, for the reader.
#ifndef MORVEX_BASE_STREAM_COPY_H_
#define MORVEX_BASE_STREAM_COPY_H_

#include <cstddef>
#include <span>

#include "base/platform.h"

// Tells from the first bytes of a stream whether the rest is worth copying.
using HeadCheck = bool (*)(std::span<const unsigned char> head);

// Reads |from| to its end, as it arrives, into a temporary file that nobody
// else can see and that goes when it is closed (platform.h says where), and
// returns that file for reading; none, with errno set, on failure.
// |wanted| gets the stream's first |headSize| bytes, or fewer when a NUL
// or the end comes first: a name ends at its NUL, and a stream that sends
// nothing more must still be answered. When it refuses them the copy ends
// there, so that a stream that could never be read is not copied whole.
// Maps its buffer first, and fails with ENOMEM when that cannot be had; a
// file size limit fails the copy as a full disk does rather than end the
// process.
DatabaseFile copyStream(const DatabaseFile& from, std::size_t headSize,
                        HeadCheck wanted);

#endif  // MORVEX_BASE_STREAM_COPY_H_
