// The process entry: the command line belongs to the engine, the rest to the program.
#include "app/pinwork.h"
#include "platform/engine.h"

int main(int argc, char* argv[]) {
    int exitStatus = 0;
    if (!InitEngine(argc, argv, &exitStatus)) {
        return exitStatus;
    }
    return EndEngine(PinworkMain());
}
