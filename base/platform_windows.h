// What the Windows side of the platform gives beyond platform.h, for its
// own tests: wine answers every file with FILE_ID_INFO, so the fallback
// that fileStatus takes where a file system does not is tried directly.
#ifndef MORVEX_BASE_PLATFORM_WINDOWS_H_
#define MORVEX_BASE_PLATFORM_WINDOWS_H_

#include "base/platform.h"

// The identity of the file on a disk |fd| by the volume serial number and
// the 64-bit file index of GetFileInformationByHandle, which FAT32, exFAT
// and the file systems that answer no FILE_ID_INFO give; false when the
// system gives neither.
bool fileIndexIdentity(int fd, FileIdentity& identity);

#endif  // MORVEX_BASE_PLATFORM_WINDOWS_H_
