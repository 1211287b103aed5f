/*
 * baseline: the cheapest program Linux allows that writes the same bytes as
 * `morvex v FILE` and `morvex p FILE UID` on the generated benchmark
 * databases.  It is the yardstick of bench/run.sh: whatever morvex spends
 * beyond this is overhead of its own.
 *
 * usage: baseline v FILE
 *        baseline p FILE UID
 *
 * With fewer arguments it writes morvex's usage text, as morvex does: with
 * one write(2) to standard error, and status 255. The version in the text is
 * MORVEX_VERSION, which bench/run.sh takes from the morvex it measures.
 *
 * The file is mapped, never read through a buffer.  The write pattern
 * matches what morvex must do, so that the comparison is fair:
 *   v            one write(2) per listing line (morvex flushes every line);
 *   p, address   one write(2) per field (morvex flushes every field);
 *   p, to-do     one write(2) for the whole record;
 *   p, memo      large writes straight from the mapping.
 *
 * Its listing is the floor for a listing that honours record ends: the
 * cheapest C that writes these bytes under the rules morvex keeps for any
 * file.  Every text stops at its record's end (the next entry's offset, or
 * the end of the file) as well as at its terminator, and a number is read
 * only when the file holds it, so a damaged or crafted file cannot make it
 * read outside the mapping or show one text for many entries.  Beyond
 * that it trusts the generated databases: it stops with status 1 on an
 * index out of order, a record longer than its line buffer or a to-do or
 * address cut inside its numbers, all of which morvex handles.  It is not
 * a second implementation of morvex.
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MORVEX_VERSION
#define MORVEX_VERSION "unknown"
#endif

enum DbKind { KindOther, KindMemo, KindToDo, KindAddress };

/* Where the container and the records keep their numbers. */
enum {
  CountAt = 76,          /* the header's record count */
  IndexAt = 78,          /* the index follows the header */
  EntryBytes = 8,        /* the data offset, attributes, unique ID */
  EntryAttributesAt = 4, /* within an entry */
  UniqueIDAt = 5,        /* 24 bits */
  LabelsPastIndex = 4,   /* the gap and the renamed-categories word */
  Categories = 16,       /* NUL-padded labels */
  LabelBytes = 16,
  ToDoHeadBytes = 3,    /* due date, priority */
  AddressHeadBytes = 9, /* phone kinds, field flags, company offset */
  FlagsAt = 4,          /* within the address head */
  FieldSlots = 19,
  FirstPhoneSlot = 3,
  LastPhoneSlot = 7,
  LabelColumn = 9, /* p right-aligns each address field's label in these */
};

static const unsigned char* db;
static size_t dbSize;

static void die(const char* what) {
  perror(what);
  exit(1);
}

static unsigned be16(size_t at) {
  if (at + 2 > dbSize) {
    fputs("baseline: file too short\n", stderr);
    exit(1);
  }
  return (unsigned)db[at] << 8 | db[at + 1];
}

static uint32_t be32(size_t at) {
  return (uint32_t)be16(at) << 16 | be16(at + 2);
}

/* Four bytes shifted together compile to one load and a byte swap. */
static uint32_t be32raw(const unsigned char* b) {
  return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 |
         b[3];
}

/* ---- output: one write(2) per flushed unit ---------------------------- */

static char unit[1 << 16];
static size_t unitLen;

static void writeOut(const void* bytes, size_t n) {
  const char* p = bytes;
  while (n > 0) {
    ssize_t done = write(STDOUT_FILENO, p, n);
    if (done < 0) {
      if (errno == EINTR)
        continue;
      die("write");
    }
    p += done;
    n -= (size_t)done;
  }
}

/* The tool flushes its stream at these points, so this is where a write
 * has to happen. */
static void flushUnit(void) {
  if (unitLen > 0)
    writeOut(unit, unitLen);
  unitLen = 0;
}

static void emit(const void* bytes, size_t n) {
  if (unitLen + n > sizeof unit) {
    /* Only a text far longer than anything generated gets here. */
    flushUnit();
    if (n > sizeof unit) {
      writeOut(bytes, n);
      return;
    }
  }
  memcpy(unit + unitLen, bytes, n);
  unitLen += n;
}

static void emitChar(char c) { emit(&c, 1); }

static void emitSpaces(size_t n) {
  static const char spaces[16] = "                ";
  while (n > 0) {
    size_t k = n < sizeof spaces ? n : sizeof spaces;
    emit(spaces, k);
    n -= k;
  }
}

/* ---- text scanning ------------------------------------------------------ */

/* Each returns the position of the terminator, or dbSize at the end. */

static size_t nulOrEnd(size_t pos) {
  if (pos >= dbSize)
    return dbSize;
  const unsigned char* nul = memchr(db + pos, 0, dbSize - pos);
  return nul ? (size_t)(nul - db) : dbSize;
}

/* The written form of an address text ends at the reading separator. */
static size_t writtenFormEnd(size_t pos) {
  while (pos < dbSize && db[pos] > 1)
    pos++;
  return pos;
}

static size_t clampOffset(uint32_t offset) {
  return offset < dbSize ? offset : dbSize;
}

/* ---- header ------------------------------------------------------------- */

static enum DbKind kindOf(void) {
  char name[17] = {0};
  size_t i = 0;
  while (i < 16 && i < dbSize && db[i] != 0) {
    name[i] = (char)db[i];
    i++;
  }
  if (i == 16 || i == dbSize)
    return KindOther;
  if (strcasecmp(name, "MemoDB") == 0)
    return KindMemo;
  if (strcasecmp(name, "ToDoDB") == 0)
    return KindToDo;
  if (strcasecmp(name, "AddressDB") == 0)
    return KindAddress;
  return KindOther;
}

static size_t entryAt(unsigned i) { return IndexAt + EntryBytes * (size_t)i; }

/* ---- v ------------------------------------------------------------------ */

/* The listing is written as cheaply as C allows under the rules the tool
 * keeps for any file: each line is composed in place in one buffer from
 * tables made once, every text is scanned once, and the line goes out in
 * one write(2).  No text is scanned past its record's end, the next entry's
 * offset (the generated index is ascending, which the loop checks as it
 * goes) or the end of the file, and no number is read outside the file.
 * Without these bounds a crafted index could make one long text show once
 * per entry; a listing that must survive any file pays for them, so this
 * one does too. */

static char markLetters[16][4];
static char hexPairs[256][2];
static char yearDigits[128][4];
/* 0 to 127: the digits, then their count in the last byte. */
static char smallDecimals[128][4];

static void makeTables(void) {
  static const char hex[] = "0123456789abcdef";
  for (int m = 0; m < 16; m++) {
    markLetters[m][0] = m & 8 ? 'D' : '-';
    markLetters[m][1] = m & 4 ? 'X' : '-';
    markLetters[m][2] = m & 2 ? 'B' : '-';
    markLetters[m][3] = m & 1 ? 'S' : '-';
  }
  for (int b = 0; b < 256; b++) {
    hexPairs[b][0] = hex[b >> 4];
    hexPairs[b][1] = hex[b & 15];
  }
  for (int v = 0; v < 128; v++) {
    char digits[8];
    snprintf(digits, sizeof digits, "%04d", 1904 + v);
    memcpy(yearDigits[v], digits, 4);
    int n = snprintf(digits, sizeof digits, "%d", v);
    memcpy(smallDecimals[v], digits, 3);
    smallDecimals[v][3] = (char)n;
  }
}

enum { LineCapacity = 1 << 16 };
/* A line holds at most its record's bytes besides the head and the
 * summary's numbers, marks and space, which fit in the slack; the loop
 * checks once per record that its bytes fit. */
static char line[LineCapacity + 128];

static char* copyText(char* p, const unsigned char* s, const unsigned char* e) {
  size_t n = (size_t)(e - s);
  memcpy(p, s, n);
  return p + n;
}

static char* putSmall(char* p, unsigned v) {
  memcpy(p, smallDecimals[v], 4);
  return p + smallDecimals[v][3];
}

/* The cheapest of the one-pass scans was measured for each text: a byte
 * loop that tests for a byte above the stop bytes first, then a copy, for
 * the first line; memchr for a NUL further on; a loop that copies as it
 * scans for the short address texts.
 *
 * Each summary gets its record's bytes, from |s| to |end|, and reads its
 * numbers only when the file holds them. */

static char* composeMemo(char* p, const unsigned char* s,
                         const unsigned char* end) {
  const unsigned char* e = s;
  while (e < end && (*e > '\n' || (*e != 0 && *e != '\n')))
    e++;
  return copyText(p, s, e);
}

static char* composeToDo(char* p, const unsigned char* s,
                         const unsigned char* end) {
  if (db + dbSize - s < ToDoHeadBytes) {
    fputs("baseline: a to-do cut short\n", stderr);
    exit(1);
  }
  unsigned due = (unsigned)s[0] << 8 | s[1];
  unsigned priority = s[2];
  s += ToDoHeadBytes;
  if (due == 0xffff) {
    memcpy(p, "           ", 11);
    p += 11;
  } else {
    unsigned month = due >> 5 & 0x0f;
    memcpy(p, yearDigits[due >> 9], 4);
    p[4] = '/';
    p[5] = month < 10 ? ' ' : '1';
    p[6] = (char)('0' + month % 10);
    p[7] = '/';
    p = putSmall(p + 8, due & 0x1f);
    *p++ = ' ';
  }
  p[0] = '[';
  p[1] = priority & 0x80 ? 'x' : ' ';
  p[2] = ']';
  p[3] = ' ';
  p = putSmall(p + 4, priority & 0x7f);
  *p++ = ' ';

  const unsigned char* e = s;
  while (e < end && (*e > '\n' || (*e != 0 && *e != '\n')))
    e++;
  p = copyText(p, s, e);
  if (e >= end)
    return p;
  if (*e == '\n') {
    e = memchr(e, 0, (size_t)(end - e));
    if (!e)
      return p;
  }
  /* The note's first byte follows the description's NUL. */
  if (e + 1 < end && e[1] != 0) {
    memcpy(p, " [Note]", 7);
    p += 7;
  }
  return p;
}

/* Copies the written form of the address text at |s| to |*p|: up to the
 * reading separator or the NUL.  Returns the NUL, or null when the text
 * has none before |end|. */
static inline const unsigned char* copyBeforeReading(char** p,
                                                     const unsigned char* s,
                                                     const unsigned char* end) {
  char* q = *p;
  /* Any byte above the separator 0x01. The parentheses keep clang-format
   * from taking the comparisons for a template's brackets. */
  while (s < end && (*s > 1))
    *q++ = (char)*s++;
  *p = q;
  if (s < end && *s == 1)
    return memchr(s, 0, (size_t)(end - s));
  return s < end ? s : NULL;
}

static char* composeAddress(char* p, const unsigned char* s,
                            const unsigned char* end) {
  if (db + dbSize - s < AddressHeadBytes) {
    fputs("baseline: an address cut short\n", stderr);
    exit(1);
  }
  uint32_t flags = be32raw(s + FlagsAt) & ((1u << FieldSlots) - 1);
  s += AddressHeadBytes;
  if (flags == 0)
    return p;
  const unsigned char* e = copyBeforeReading(&p, s, end);
  if ((flags & (flags - 1)) == 0 || !e)
    return p;
  *p++ = ' ';
  copyBeforeReading(&p, e + 1, end);
  return p;
}

static void listAll(enum DbKind kind) {
  unsigned count = be16(CountAt);
  size_t labels = entryAt(count) + LabelsPastIndex;
  if (labels + Categories * LabelBytes > dbSize) {
    fputs("baseline: no category labels\n", stderr);
    exit(1);
  }
  size_t width = 0;
  for (int c = 0; c < Categories; c++) {
    const unsigned char* slot = db + labels + LabelBytes * c;
    const unsigned char* nul = memchr(slot, 0, LabelBytes);
    size_t n = nul ? (size_t)(nul - slot) : LabelBytes;
    if (n > width)
      width = n;
  }
  /* " (", the label right-aligned, ") ", padded so that every line copies
   * the same 32 bytes. */
  static char columns[Categories][32];
  memset(columns, ' ', sizeof columns);
  for (int c = 0; c < Categories; c++) {
    const unsigned char* slot = db + labels + LabelBytes * c;
    const unsigned char* nul = memchr(slot, 0, LabelBytes);
    size_t n = nul ? (size_t)(nul - slot) : LabelBytes;
    columns[c][1] = '(';
    memcpy(columns[c] + 2 + width - n, slot, n);
    columns[c][2 + width] = ')';
  }
  size_t columnLength = width + 4;
  makeTables();

  for (unsigned i = 0; i < count; i++) {
    const unsigned char* entry = db + entryAt(i);
    size_t offset = be32raw(entry);
    /* The labels follow the index, so the entry after the last one can be
     * loaded; its value is not used. */
    size_t next = i + 1 < count ? be32raw(entry + EntryBytes) : dbSize;
    size_t end = next < dbSize ? next : dbSize;
    unsigned attributes = entry[EntryAttributesAt];
    char* p = line;
    memcpy(p, markLetters[attributes >> 4], 4);
    p[4] = ' ';
    const unsigned char* uid = entry + UniqueIDAt;
    memcpy(p + 5, hexPairs[uid[0]], 2);
    memcpy(p + 7, hexPairs[uid[1]], 2);
    memcpy(p + 9, hexPairs[uid[2]], 2);
    memcpy(p + 11, columns[attributes & 15], 32);
    p += 11 + columnLength;
    if (offset < end) {
      if (end - offset > LineCapacity) {
        fputs("baseline: a record longer than the line buffer\n", stderr);
        exit(1);
      }
      switch (kind) {
        case KindMemo:
          p = composeMemo(p, db + offset, db + end);
          break;
        case KindToDo:
          p = composeToDo(p, db + offset, db + end);
          break;
        default:
          p = composeAddress(p, db + offset, db + end);
          break;
      }
    } else if (next < offset && offset < dbSize) {
      /* Out of order, the end would be the smallest greater offset. */
      fputs("baseline: an index out of order\n", stderr);
      exit(1);
    }
    *p++ = '\n';
    writeOut(line, (size_t)(p - line));
  }
}

/* ---- p ------------------------------------------------------------------ */

static void printMemo(size_t pos) {
  /* Scan and write in pieces small enough to stay in cache between the
   * scan and the copy the kernel makes on write. */
  enum { Piece = 1 << 20 };
  while (pos < dbSize) {
    size_t n = dbSize - pos < Piece ? dbSize - pos : Piece;
    const unsigned char* nul = memchr(db + pos, 0, n);
    if (nul) {
      writeOut(db + pos, (size_t)(nul - (db + pos)));
      return;
    }
    writeOut(db + pos, n);
    pos += n;
  }
}

static void printToDo(size_t pos) {
  (void)be16(pos); /* the due date is not shown */
  pos += ToDoHeadBytes;
  if (pos > dbSize)
    pos = dbSize;
  emitChar('[');
  size_t end = nulOrEnd(pos);
  emit(db + pos, end - pos);
  emitChar(']');
  if (end < dbSize) {
    size_t note = nulOrEnd(end + 1);
    emit(db + end + 1, note - (end + 1));
  }
  flushUnit();
}

/* clang-format off */
static const char *const fieldLabels[FieldSlots] = {
    "\x90\xa9",                         /* family name */
    "\x96\xbc",                         /* given name */
    "\x89\xef\x8e\xd0\x96\xbc",         /* company */
    NULL, NULL, NULL, NULL, NULL,       /* phones: by kind */
    "\x8f\x5a\x8f\x8a",                 /* street address */
    "\x8e\x73\x92\xac\x91\xba",         /* city */
    "\x93\x73\x93\xb9\x95\x7b\x8c\xa7", /* prefecture */
    "\x97\x58\x95\xd6\x94\xd4\x8d\x86", /* postal code */
    "\x8d\x91",                         /* country */
    "\x96\xf0\x90\x45",                 /* job title */
    "Custom1", "Custom2", "Custom3", "Custom4",
    "        \n", /* note: the text starts on a line of its own */
};

static const char *const phoneKindLabels[16] = {
    "\x89\xef\x8e\xd0",                 /* work */
    "\x8e\xa9\x91\xee",                 /* home */
    "Fax",
    "\x82\xbb\x82\xcc\x91\xbc",         /* other */
    "E-Mail",
    "\x91\xe3\x95\x5c\x20",             /* main */
    "\x83\x7c\x83\x50\x83\x78\x83\x8b", /* pager */
    "\x8c\x67\x91\xd1",                 /* mobile */
    "", "", "", "", "", "", "", "",     /* undefined kinds */
};

/* "\n (reading)  ": puts the reading under the written form. */
/* clang-format on */

static const char readingPrefix[] = "\x0a\x20\x28\x93\xc7\x82\xdd\x29\x20\x20";

static void printAddress(size_t pos) {
  uint32_t phones = be32(pos);
  uint32_t flags = be32(pos + FlagsAt);
  pos += AddressHeadBytes;
  if (pos > dbSize)
    pos = dbSize;

  for (int field = 0; field < FieldSlots; field++, flags >>= 1) {
    int isPhone = field >= FirstPhoneSlot && field <= LastPhoneSlot;
    if (flags & 1) {
      const char* label =
          isPhone ? phoneKindLabels[phones & 15] : fieldLabels[field];
      size_t n = strlen(label);
      if (n < LabelColumn)
        emitSpaces(LabelColumn - n);
      emit(label, n);

      size_t end = writtenFormEnd(pos);
      emit(db + pos, end - pos);
      if (end < dbSize && db[end] == 1) {
        emit(readingPrefix, sizeof readingPrefix - 1);
        size_t reading = end + 1;
        end = nulOrEnd(reading);
        emit(db + reading, end - reading);
      }
      pos = end < dbSize ? end + 1 : dbSize;
      emitChar('\n');
      flushUnit();
    }
    if (isPhone)
      phones >>= 4;
  }
}

static int printOne(enum DbKind kind, const char* argv0, const char* path,
                    const char* uidText) {
  uint32_t uid = (uint32_t)strtoul(uidText, NULL, 16);
  unsigned count = be16(CountAt);
  if (entryAt(count) > dbSize) {
    fputs("baseline: index cut short\n", stderr);
    exit(1);
  }
  /* The lookup is most of the work of p on a large index: with the whole
   * index known to be there, each entry costs a load and a compare. */
  for (unsigned i = 0; i < count; i++) {
    uint32_t word = be32raw(db + entryAt(i) + EntryAttributesAt);
    if ((word & 0xffffff) != uid)
      continue;
    size_t offset = clampOffset(be32(entryAt(i)));
    switch (kind) {
      case KindMemo:
        printMemo(offset);
        break;
      case KindToDo:
        printToDo(offset);
        break;
      default:
        printAddress(offset);
        break;
    }
    return 0;
  }
  fprintf(stderr, "%s: %s: %06lxno such UID.\n", argv0, path,
          (unsigned long)uid);
  return 0;
}

/* ------------------------------------------------------------------------ */

int main(int argc, char** argv) {
  if (argc < 3) {
    static const char usage[] = "morvex " MORVEX_VERSION
                                " -- PDB-Plugin for QRN\n"
                                "usage:\n"
                                "       morvex v MemoDB.pdb\n"
                                "       morvex e MemoDB.pdb UID\n"
                                "       morvex p MemoDB.pdb UID\n";
    ssize_t done = write(STDERR_FILENO, usage, sizeof usage - 1);
    return done == (ssize_t)(sizeof usage - 1) ? 255 : 1;
  }
  if ((argv[1][0] != 'v' && argv[1][0] != 'p') ||
      (argv[1][0] == 'p' && argc < 4)) {
    fputs("baseline: v FILE or p FILE UID\n", stderr);
    return 2;
  }

  int fd = open(argv[2], O_RDONLY);
  if (fd < 0)
    die(argv[2]);
  struct stat st;
  if (fstat(fd, &st) != 0)
    die("fstat");
  dbSize = (size_t)st.st_size;
  if (dbSize < IndexAt) {
    fputs("baseline: not a database\n", stderr);
    return 1;
  }
  void* map = mmap(NULL, dbSize, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED)
    die("mmap");
  close(fd);
  db = map;

  enum DbKind kind = kindOf();
  if (kind == KindOther) {
    fprintf(stderr, "%s: %s: unsupported .PDB file.\n", argv[0], argv[2]);
    return 0;
  }
  if (argv[1][0] == 'v') {
    listAll(kind);
    return 0;
  }
  return printOne(kind, argv[0], argv[2], argv[3]);
}
