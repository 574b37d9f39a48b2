// The Windows C runtime writes "\r\n" for every "\n" on a stream in text mode. pinwork-cli's
// output is data for scripts (CSV, JSON Lines) and must be the same bytes on every system,
// so its standard streams are switched to binary mode before main runs.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

struct BinaryStdio {
    BinaryStdio() {
        _setmode(_fileno(stdin), _O_BINARY);
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
    }
};

const BinaryStdio gBinaryStdio;

}  // namespace
