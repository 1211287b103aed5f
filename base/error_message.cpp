// The error family and its fixed texts.
#include "base/error_message.h"

ErrorMessage::ErrorMessage(const char* text) : message(text) {}

UnexpectedEOF::UnexpectedEOF()
    : ErrorMessage("unexpected EOF. The file may be broken.") {}

UnsupportedPDB::UnsupportedPDB() : ErrorMessage("unsupported .PDB file.") {}
