// The bus view's exports when the file cannot be written: a full device, a size limit, a
// directory that refuses a new file. Each is refused with the target and the reason of the
// call that failed, and no file that looks complete is left under the target's name (an
// earlier export of that name is left as it was).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "backends/temp_dir.h"
#include "platform/bus/bus_export.h"
#include "platform/bus/bus_recorder.h"
#include "platform/bus/bus_timeline.h"
#include "spi/spi.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Converter ticks as the operator panel makes them: an ADC word and a DAC word each.
BusTimeline Ticks(BusRecorder& r, int ticks) {
    r.SetRecording(true);
    const auto t0 = BusClock::now();
    for (int t = 0; t < ticks; ++t) {
        r.MarkTick(t0 + t * 100ms);
        auto w = [&](std::uint8_t v) { r.Record(BusOp::kDataWrite, v); };
        auto s = [&](bool miso) { r.Record(BusOp::kStatusRead, miso ? SPI_MISO : 0); };
        w(0x90);
        w(0x80);
        s(false);
        s(true);
        for (int i = 0; i < 13; ++i) {
            w(0xA0);
            s((i + t) % 3 == 0);
            w(0x80);
        }
        w(0x90);
        for (int i = 0; i < 12; ++i) {
            w(0x10);
            w(0x50);
            w(0x70);
        }
        w(0x50);
        w(0xD0);
    }
    BusTimeline timeline;
    timeline.Pull(r, t0 + ticks * 100ms);
    return timeline;
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The directory's entries by name.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

struct Export {
    const char* name;
    std::function<bool(const BusTimeline&, const std::string&, std::string*)> write;
};

const Export kExports[] = {
    {"VCD",
     [](const BusTimeline& t, const std::string& p, std::string* e) {
         return WriteBusVcd(t, BusRange{t.keptBegin(), t.end()}, p, e);
     }},
    {"CSV", [](const BusTimeline& t, const std::string& p,
               std::string* e) { return WriteBusCsv(t, p, e); }},
    {"bytes", [](const BusTimeline&, const std::string& p,
                 std::string* e) { return WriteExportFile(p, std::string(5000, 'x'), e); }},
};

// Runs `body` in a child process and gives back what it wrote to the pipe: the child's
// limits and identity are its own.
std::string InChild(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "(no pipe)";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        const std::string out = body();
        const ssize_t n = ::write(pipeFds[1], out.data(), out.size());
        ::_exit(n == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(child failed)";
    return out;
}

class BusExport : public ::testing::Test {
protected:
    BusRecorder recorder_;
    BusTimeline timeline_ = Ticks(recorder_, 40);
    TempDir dir_;
};

TEST_F(BusExport, EachExportIsWholeUnderItsNameAndNothingElseIsLeft) {
    for (const Export& e : kExports) {
        SCOPED_TRACE(e.name);
        const fs::path target = dir_.path() / e.name;
        std::string error;
        ASSERT_TRUE(e.write(timeline_, target.string(), &error)) << error;
        EXPECT_GT(fs::file_size(target), 2048u) << "big enough for the size limit below";
        // Written again over the first: the same bytes, and no file beside it.
        const std::string first = Slurp(target);
        ASSERT_TRUE(e.write(timeline_, target.string(), &error)) << error;
        EXPECT_EQ(Slurp(target), first);
    }
    EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"CSV", "VCD", "bytes"}));
    EXPECT_EQ(Slurp(dir_.path() / "CSV"), SamplesCsv(timeline_.samples()));
    // The new file takes the mode a new file gets (0666 less the umask), not a private one.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(fs::status(dir_.path() / "CSV").permissions(),
              static_cast<fs::perms>(0666 & ~mask));
}

// /dev/full takes the open and refuses every write with ENOSPC: written in place (a device
// is never renamed over), and refused with that reason, not with a stale errno.
TEST_F(BusExport, AFullDeviceIsRefusedWithNoSpaceLeft) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full here";
    for (const Export& e : kExports) {
        SCOPED_TRACE(e.name);
        std::string error;
        EXPECT_FALSE(e.write(timeline_, "/dev/full", &error));
        EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
        struct stat info {};
        ASSERT_EQ(::stat("/dev/full", &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
    }
}

// A size limit (ulimit -f) cuts the file after its first bytes; with SIGXFSZ ignored the
// write fails with EFBIG. Neither the cut file nor the new file beside it is left, and an
// earlier export of that name stands as it was. One byte over the export's size is the
// other side of the bound: then it is written whole.
TEST_F(BusExport, ASizeLimitIsRefusedWithFileTooLargeAndLeavesNoCutFile) {
    for (const Export& e : kExports) {
        SCOPED_TRACE(e.name);
        const fs::path target = dir_.path() / (std::string(e.name) + ".out");
        const fs::path whole = dir_.path() / (std::string(e.name) + ".whole");
        std::string error;
        ASSERT_TRUE(e.write(timeline_, whole.string(), &error)) << error;
        const std::uintmax_t size = fs::file_size(whole);
        for (const rlim_t limit : {rlim_t{1024}, rlim_t{size - 1}, rlim_t{size}}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + " of " + std::to_string(size));
            fs::remove(target);
            const std::string out = InChild([&] {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit lim{limit, limit};
                if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return std::string("(no limit)");
                std::string why;
                return e.write(timeline_, target.string(), &why) ? std::string("ok") : why;
            });
            if (limit >= size) {
                EXPECT_EQ(out, "ok");
                EXPECT_EQ(Slurp(target), Slurp(whole));
                continue;
            }
            EXPECT_NE(out.find(target.string()), std::string::npos) << out;
            EXPECT_NE(out.find(std::strerror(EFBIG)), std::string::npos) << out;
            EXPECT_FALSE(fs::exists(target)) << "a cut file is left under the name";
        }
        // Over an earlier export: that one stands.
        fs::copy_file(whole, target, fs::copy_options::overwrite_existing);
        const std::string out = InChild([&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{1024, 1024};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            std::string why;
            return e.write(timeline_, target.string(), &why) ? std::string("ok") : why;
        });
        EXPECT_NE(out.find(std::strerror(EFBIG)), std::string::npos) << out;
        EXPECT_EQ(Slurp(target), Slurp(whole));
        fs::remove(target);
        fs::remove(whole);
    }
    EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{}) << "a new file was left behind";
}

// A directory the user may not write to: the new file cannot be made, EACCES. Root may write
// anywhere, so the child gives up root first (as nobody).
TEST_F(BusExport, AReadOnlyDirectoryIsRefusedWithPermissionDenied) {
    const fs::path locked = dir_.path() / "locked";
    fs::create_directory(locked);
    fs::permissions(dir_.path(), fs::perms(0755));
    fs::permissions(locked, fs::perms(0555));
    for (const Export& e : kExports) {
        SCOPED_TRACE(e.name);
        const fs::path target = locked / e.name;
        const std::string out = InChild([&] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                return std::string("(cannot give up root)");
            }
            std::string why;
            return e.write(timeline_, target.string(), &why) ? std::string("ok") : why;
        });
        EXPECT_NE(out.find(target.string()), std::string::npos) << out;
        EXPECT_NE(out.find(std::strerror(EACCES)), std::string::npos) << out;
    }
    EXPECT_EQ(Entries(locked), std::vector<std::string>{});
}

// Names that are no file to write: a directory (left as it was), a pipe nobody reads (refused
// at once instead of waiting for a reader), a directory that does not exist.
TEST_F(BusExport, ANameThatIsNoFileToWriteIsRefusedWithItsReason) {
    const fs::path sub = dir_.path() / "sub";
    fs::create_directory(sub);
    std::ofstream(sub / "kept") << "kept";
    const fs::path fifo = dir_.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        fs::path target;
        int err;
    } cases[] = {
        {sub, EISDIR},
        {fifo, ENXIO},
        {dir_.path() / "no" / "such.csv", ENOENT},
    };
    for (const Export& e : kExports) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(e.name) + " to " + c.target.string());
            std::string error;
            EXPECT_FALSE(e.write(timeline_, c.target.string(), &error));
            EXPECT_NE(error.find(c.target.string()), std::string::npos) << error;
            EXPECT_NE(error.find(std::strerror(c.err)), std::string::npos) << error;
        }
    }
    EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"pipe", "sub"}));
    EXPECT_EQ(Entries(sub), std::vector<std::string>{"kept"});
}

}  // namespace
