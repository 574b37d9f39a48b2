// A file written whole or not at all: the bytes go to a new file beside the target, which is
// flushed to the disk, closed and renamed over the target only once all of it is written. A
// failure removes the new file and leaves the target as it was. A target that exists and is no
// regular file (a device such as /dev/full, a pipe) is written in place: renaming over it would
// replace the device. Every failure names the target and the reason of the call that failed.
#pragma once

#include <string>
#include <string_view>

class ExportFile {
public:
    ExportFile() = default;
    ~ExportFile() { Discard(); }
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Creates the file to write (open for Write). False, with the reason, when it cannot be.
    bool Open(const std::string& target, std::string* error);
    // The file being written: the new file beside the target, or the target in place.
    const std::string& path() const { return path_; }
    // A writer of its own may also open path() and write it, while this stays open.
    bool Write(std::string_view bytes, std::string* error);
    // Flushes what was written (through any descriptor) to the disk, closes the file and puts
    // it in the target's place.
    bool Commit(std::string* error);
    // Removes the new file (nothing happens to a target written in place).
    void Discard();

    // The reason in a message about this export: "cannot write TARGET: REASON".
    std::string Fault(const char* what, int err) const;

private:
    std::string target_;
    std::string real_;  // the file the target names (a link's file)
    std::string path_;
    int fd_ = -1;
    bool inPlace_ = false;
    bool pending_ = false;  // a new file exists that is not (yet) the target
};
