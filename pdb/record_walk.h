// The walk over the index, for a command that reads every record: which
// reader of record_readers.h reads each one.
#ifndef MORVEX_PDB_RECORD_WALK_H_
#define MORVEX_PDB_RECORD_WALK_H_

#include <cstddef>
#include <cstdint>

#include "base/input_file.h"
#include "base/output_file.h"
#include "base/page_buffer.h"
#include "pdb/record_index.h"
#include "pdb/record_readers.h"

// Reads every record of a database in index order, each through the reader
// that costs least: the window's while the record's bytes lie whole in the
// reader's buffer, the stream's when they do not, when the record is shorter
// than the |NumbersSize| bytes of numbers that a visit reads whatever it
// holds (the stream takes them from after it), or when it is too long for
// the output's buffer to hold it, the |AddedRoom| bytes a visit writes
// besides its texts, and the slack that the last word copied may cover.
// Each record's texts end where its data ends (RecordBounds).
template <std::size_t NumbersSize, std::size_t AddedRoom>
class RecordWalk {
 public:
  // Keeps references to all three.
  RecordWalk(InputFile& file, const RecordIndex& index, OutputFile& out)
      : file_(file),
        index_(index),
        out_(out),
        bounds_(index, file.size()),
        window_(file.window()) {}

  // Calls visitor(reader, hasData) for entry |i| of the index. Without data
  // (see RecordBounds), the visitor may write but not read.
  template <typename Visitor>
  void visit(std::size_t i, Visitor visitor) {
    std::uint64_t offset = index_[i].offset();
    std::uint64_t end = bounds_.dataEnd(i);
    if (offset >= end) {
      StreamReader none(file_, out_, end);
      visitor(none, false);
      return;
    }
    std::uint64_t size = end - offset;
    const unsigned char* data = window_.slice(offset, end);
    if (data && size >= NumbersSize && size <= OutputFile::BufferSize - Room) {
      WindowReader record(data, static_cast<std::size_t>(size),
                          out_.reserve(Room + size));
      visitor(record, true);
      out_.commit(record.written());
    } else {
      // The window is one block and moves only when the stream reads the
      // next, so the first record with bytes in each block comes this way.
      file_.seek(offset);
      StreamReader record(file_, out_, end);
      visitor(record, true);
      window_ = file_.window();
    }
  }

 private:
  static constexpr std::size_t Room = AddedRoom + WordSlack;
  static_assert(Room < OutputFile::BufferSize);

  InputFile& file_;
  const RecordIndex& index_;
  OutputFile& out_;
  RecordBounds bounds_;
  // What the reader's buffer held after the last read through the stream.
  InputFile::Window window_;
};

#endif  // MORVEX_PDB_RECORD_WALK_H_
