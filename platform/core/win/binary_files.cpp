// The Windows C runtime writes "\r\n" for every "\n" on a stream in text mode. pinwork-cli's
// output and files are data for scripts and tools (CSV, JSON Lines, the line trace) and must
// be the same bytes on every system, so before main runs the standard streams are switched
// to binary mode, and binary becomes the mode of every file the program opens.
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>

#include <cstdio>

namespace {

struct BinaryFiles {
    BinaryFiles() {
        _fmode = _O_BINARY;
        _setmode(_fileno(stdin), _O_BINARY);
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
    }
};

const BinaryFiles gBinaryFiles;

}  // namespace
