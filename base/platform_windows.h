// What the Windows side of the platform gives beyond platform.h, for its
// own tests: wine answers every file with FILE_ID_INFO, so the fallback
// that a file's status takes where a file system does not is tried directly,
// and the runtime keeps its table of errors to itself, so the seam's is
// compared with what the runtime's own calls give.
#ifndef MORVEX_BASE_PLATFORM_WINDOWS_H_
#define MORVEX_BASE_PLATFORM_WINDOWS_H_

#include "base/platform.h"

// The identity of the file on a disk |file| by the volume serial number and
// the 64-bit file index of GetFileInformationByHandle, which FAT32, exFAT
// and the file systems that answer no FILE_ID_INFO give; false when the
// system gives neither.
bool fileIndexIdentity(FileHandle file, FileIdentity& identity);

// The errno that the C runtime gives when a call of its own fails with
// the Windows error |error|: the table of its _dosmaperr, which it does not
// export, so that a failure of the Windows API reads as the same failure
// of _wopen, _read or _write does. Whatever the table does not list is
// EINVAL, as in the runtime.
int errnoOfSystemError(unsigned long error);

#endif  // MORVEX_BASE_PLATFORM_WINDOWS_H_
