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
 * It trusts the file: offsets, counts and texts of the generated databases
 * are well formed, and only the checks that keep it from reading outside
 * the mapping are made.  It is not a second implementation of morvex.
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

enum Kind { Unsupported, Memo, ToDo, Address };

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

/* ---- output: one write(2) per flushed unit ---------------------------- */

static char unit[1 << 16];
static size_t unitLen;

static void writeAll(const void* bytes, size_t n) {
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
    writeAll(unit, unitLen);
  unitLen = 0;
}

static void put(const void* bytes, size_t n) {
  if (unitLen + n > sizeof unit) {
    /* Only a text far longer than anything generated gets here. */
    flushUnit();
    if (n > sizeof unit) {
      writeAll(bytes, n);
      return;
    }
  }
  memcpy(unit + unitLen, bytes, n);
  unitLen += n;
}

static void putChar(char c) { put(&c, 1); }

static void putSpaces(size_t n) {
  static const char spaces[16] = "                ";
  while (n > 0) {
    size_t k = n < sizeof spaces ? n : sizeof spaces;
    put(spaces, k);
    n -= k;
  }
}

static void putDecimal(unsigned v) {
  char digits[12];
  int i = sizeof digits;
  do {
    digits[--i] = (char)('0' + v % 10);
    v /= 10;
  } while (v > 0);
  put(digits + i, sizeof digits - (size_t)i);
}

/* ---- text scanning ------------------------------------------------------ */

/* Each returns the position of the terminator, or dbSize at the end. */

static size_t textEnd(size_t pos) {
  if (pos >= dbSize)
    return dbSize;
  const unsigned char* nul = memchr(db + pos, 0, dbSize - pos);
  return nul ? (size_t)(nul - db) : dbSize;
}

static size_t lineEnd(size_t pos) {
  while (pos < dbSize && db[pos] != 0 && db[pos] != '\n')
    pos++;
  return pos;
}

/* The written form of an address text ends at the reading separator. */
static size_t primaryEnd(size_t pos) {
  while (pos < dbSize && db[pos] > 1)
    pos++;
  return pos;
}

static size_t clampOffset(uint32_t offset) {
  return offset < dbSize ? offset : dbSize;
}

/* ---- header ------------------------------------------------------------- */

static enum Kind kindOf(void) {
  char name[17] = {0};
  size_t i = 0;
  while (i < 16 && i < dbSize && db[i] != 0) {
    name[i] = (char)db[i];
    i++;
  }
  if (i == 16 || i == dbSize)
    return Unsupported;
  if (strcasecmp(name, "MemoDB") == 0)
    return Memo;
  if (strcasecmp(name, "ToDoDB") == 0)
    return ToDo;
  if (strcasecmp(name, "AddressDB") == 0)
    return Address;
  return Unsupported;
}

static size_t entryAt(unsigned i) { return 78 + 8 * (size_t)i; }

/* ---- v ------------------------------------------------------------------ */

static void memoSummary(size_t pos) {
  size_t end = lineEnd(pos);
  put(db + pos, end - pos);
}

static void toDoSummary(size_t pos) {
  unsigned due = be16(pos);
  unsigned priority = pos + 2 < dbSize ? db[pos + 2] : 0xff;
  pos += 3;

  if (due == 0xffff) {
    putSpaces(11);
  } else {
    unsigned month = due >> 5 & 0x0f;
    putDecimal((due >> 9 & 0x7f) + 1904); /* always four digits */
    putChar('/');
    if (month < 10)
      putChar(' ');
    putDecimal(month);
    putChar('/');
    putDecimal(due & 0x1f);
    putChar(' ');
  }
  putChar('[');
  putChar(priority & 0x80 ? 'x' : ' ');
  put("] ", 2);
  putDecimal(priority & 0x7f);
  putChar(' ');

  size_t end = lineEnd(pos);
  put(db + pos, end - pos);

  size_t note; /* first byte of the note, or dbSize when there is none */
  if (end >= dbSize) {
    note = dbSize;
  } else if (db[end] == '\n') {
    size_t nul = textEnd(end + 1);
    note = nul < dbSize ? nul + 1 : dbSize;
  } else {
    note = end + 1;
  }
  if (note < dbSize && db[note] != 0)
    put(" [Note]", 7);
}

static void addressSummary(size_t pos) {
  uint32_t flags = be32(pos + 4) & 0x7ffff;
  int stored = 0;
  for (; flags; flags &= flags - 1)
    stored++;
  pos += 9;

  for (int text = 0; text < stored && text < 2; text++) {
    if (text == 1)
      putChar(' ');
    size_t end = primaryEnd(pos);
    put(db + pos, end - pos);
    if (end < dbSize && db[end] == 1)
      end = textEnd(end);
    if (end >= dbSize)
      break;
    pos = end + 1;
  }
}

static void listRecords(enum Kind kind) {
  unsigned count = be16(76);
  size_t labels = entryAt(count) + 4;
  if (labels + 256 > dbSize) {
    fputs("baseline: no category labels\n", stderr);
    exit(1);
  }
  size_t labelLen[16], width = 0;
  for (int c = 0; c < 16; c++) {
    const unsigned char* slot = db + labels + 16 * c;
    const unsigned char* nul = memchr(slot, 0, 16);
    labelLen[c] = nul ? (size_t)(nul - slot) : 16;
    if (labelLen[c] > width)
      width = labelLen[c];
  }

  static const char hex[] = "0123456789abcdef";
  for (unsigned i = 0; i < count; i++) {
    size_t entry = entryAt(i);
    size_t offset = clampOffset(be32(entry));
    uint32_t word = be32(entry + 4);
    unsigned attributes = word >> 24;
    unsigned category = attributes & 0x0f;

    char head[16] = {
        attributes & 0x80 ? 'D' : '-',
        attributes & 0x40 ? 'X' : '-',
        attributes & 0x20 ? 'B' : '-',
        attributes & 0x10 ? 'S' : '-',
        ' ',
        hex[word >> 20 & 15],
        hex[word >> 16 & 15],
        hex[word >> 12 & 15],
        hex[word >> 8 & 15],
        hex[word >> 4 & 15],
        hex[word & 15],
        ' ',
        '(',
    };
    put(head, 13);
    putSpaces(width - labelLen[category]);
    put(db + labels + 16 * category, labelLen[category]);
    put(") ", 2);

    switch (kind) {
      case Memo:
        memoSummary(offset);
        break;
      case ToDo:
        toDoSummary(offset);
        break;
      default:
        addressSummary(offset);
        break;
    }
    putChar('\n');
    flushUnit();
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
      writeAll(db + pos, (size_t)(nul - (db + pos)));
      return;
    }
    writeAll(db + pos, n);
    pos += n;
  }
}

static void printToDo(size_t pos) {
  (void)be16(pos); /* the due date is not shown */
  pos += 3;
  if (pos > dbSize)
    pos = dbSize;
  putChar('[');
  size_t end = textEnd(pos);
  put(db + pos, end - pos);
  putChar(']');
  if (end < dbSize) {
    size_t note = textEnd(end + 1);
    put(db + end + 1, note - (end + 1));
  }
  flushUnit();
}

/* clang-format off */
static const char *const fieldLabels[19] = {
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

static const char *const phoneLabels[16] = {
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
  uint32_t flags = be32(pos + 4);
  pos += 9;
  if (pos > dbSize)
    pos = dbSize;

  for (int field = 0; field < 19; field++, flags >>= 1) {
    int isPhone = field >= 3 && field <= 7;
    if (flags & 1) {
      const char* label =
          isPhone ? phoneLabels[phones & 15] : fieldLabels[field];
      size_t n = strlen(label);
      if (n < 9)
        putSpaces(9 - n);
      put(label, n);

      size_t end = primaryEnd(pos);
      put(db + pos, end - pos);
      if (end < dbSize && db[end] == 1) {
        put(readingPrefix, sizeof readingPrefix - 1);
        size_t reading = end + 1;
        end = textEnd(reading);
        put(db + reading, end - reading);
      }
      pos = end < dbSize ? end + 1 : dbSize;
      putChar('\n');
      flushUnit();
    }
    if (isPhone)
      phones >>= 4;
  }
}

static int printRecord(enum Kind kind, const char* argv0, const char* path,
                       const char* uidText) {
  uint32_t uid = (uint32_t)strtoul(uidText, NULL, 16);
  unsigned count = be16(76);
  if (entryAt(count) > dbSize) {
    fputs("baseline: index cut short\n", stderr);
    exit(1);
  }
  /* The lookup is most of the work of p on a large index: with the whole
   * index known to be there, each entry costs a load and a compare. */
  for (unsigned i = 0; i < count; i++) {
    const unsigned char* id = db + entryAt(i) + 4;
    /* Four bytes shifted together compile to one load and a byte swap. */
    uint32_t word = (uint32_t)id[0] << 24 | (uint32_t)id[1] << 16 |
                    (uint32_t)id[2] << 8 | id[3];
    if ((word & 0xffffff) != uid)
      continue;
    size_t offset = clampOffset(be32(entryAt(i)));
    switch (kind) {
      case Memo:
        printMemo(offset);
        break;
      case ToDo:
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
    static const char usage[] =
        "morvex " MORVEX_VERSION " -- PDB-Plugin for QRN\n"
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
  if (dbSize < 78) {
    fputs("baseline: not a database\n", stderr);
    return 1;
  }
  void* map = mmap(NULL, dbSize, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED)
    die("mmap");
  close(fd);
  db = map;

  enum Kind kind = kindOf();
  if (kind == Unsupported) {
    fprintf(stderr, "%s: %s: unsupported .PDB file.\n", argv[0], argv[2]);
    return 0;
  }
  if (argv[1][0] == 'v') {
    listRecords(kind);
    return 0;
  }
  return printRecord(kind, argv[0], argv[2], argv[3]);
}
