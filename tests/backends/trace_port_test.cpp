// The line trace around a scripted port: the exact file for a short run of accesses, the file
// as it grows while the program runs, and a trace file that cannot be created.
#include "platform/io/trace_port.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"

namespace {

// Latches for data and control; status bytes handed out from a script.
class ScriptedPort : public PortBackend {
public:
    ScriptedPort(std::uint8_t data, std::uint8_t control, std::deque<std::uint8_t> status)
        : data_(data), control_(control), status_(std::move(status)) {}
    void WriteData(std::uint8_t v) override { data_ = v; }
    std::uint8_t ReadData() override { return data_; }
    std::uint8_t ReadStatus() override {
        const std::uint8_t v = status_.front();
        status_.pop_front();
        return v;
    }
    void WriteControl(std::uint8_t v) override { control_ = v; }
    std::uint8_t ReadControl() override { return control_; }

private:
    std::uint8_t data_;
    std::uint8_t control_;
    std::deque<std::uint8_t> status_;
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

const char kDefinitions[] =
    "$comment\n"
    "  pinwork line trace of the parallel port.\n"
    "  Values are register bits as the program wrote and read them, not pin levels:\n"
    "  busy, strobe, autofeed and select_in are inverted at the connector.\n"
    "  One port access per microsecond; x is a line not yet written or read.\n"
    "$end\n"
    "$timescale 1us $end\n"
    "$scope module lpt $end\n"
    "$var wire 1 ! adc_cs $end\n"
    "$var wire 1 \" clk $end\n"
    "$var wire 1 # mosi $end\n"
    "$var wire 1 $ dac_cs $end\n"
    "$var wire 1 % miso $end\n"
    "$var wire 1 & d0 $end\n"
    "$var wire 1 ' d1 $end\n"
    "$var wire 1 ( d2 $end\n"
    "$var wire 1 ) d3 $end\n"
    "$var wire 1 * busy $end\n"
    "$var wire 1 + ack $end\n"
    "$var wire 1 , paper_end $end\n"
    "$var wire 1 - select $end\n"
    "$var wire 1 . strobe $end\n"
    "$var wire 1 / autofeed $end\n"
    "$var wire 1 0 init $end\n"
    "$var wire 1 1 select_in $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n";

}  // namespace

TEST(LineTrace, WritesTheExactDumpForAShortRunOfAccesses) {
    TempDir dir;
    const auto path = dir.path() / "run.vcd";
    std::string error;
    {
        auto trace = OpenVcdTrace(path.string(), &error);
        ASSERT_TRUE(trace) << error;
        // Data latch 0x05, control latch 0x04 (INIT) when the trace starts.
        auto port = TracePort(std::make_unique<ScriptedPort>(0x05, 0x04,
                                                             std::deque<std::uint8_t>{0x58, 0x58,
                                                                                      0xD0}),
                              trace);
        port->WriteData(0x95);      // #1: adc_cs and dac_cs high
        port->WriteData(0x95);      // #2: nothing changes, no timestamp
        EXPECT_EQ(port->ReadStatus(), 0x58);  // #3: first status read: every input known
        port->WriteData(0xB5);      // #4: clk high
        EXPECT_EQ(port->ReadStatus(), 0x58);  // #5: same inputs
        port->WriteControl(0x3B);   // #6: strobe, autofeed, select_in up, init down; bits 4, 5 no lines
        EXPECT_EQ(port->ReadStatus(), 0xD0);  // #7: busy bit up, miso down
        EXPECT_EQ(port->ReadData(), 0xB5);    // #8: reads what is there: no change
    }  // the port and then the trace go: final timestamp one cycle after the last access
    const std::string expected = std::string(kDefinitions) +
                                 "#0\n$dumpvars\n"
                                 "0!\n0\"\n0#\n0$\nx%\n1&\n0'\n1(\n0)\n"
                                 "x*\nx+\nx,\nx-\n0.\n0/\n10\n01\n"
                                 "$end\n"
                                 "#1\n1!\n1$\n"
                                 "#3\n1%\n0*\n1+\n0,\n1-\n"
                                 "#4\n1\"\n"
                                 "#6\n1.\n1/\n00\n11\n"
                                 "#7\n0%\n1*\n"
                                 "#9\n";
    EXPECT_EQ(ReadFile(path), expected);
}

TEST(LineTrace, IsOnDiskWhenTheProgramWaitsAndCompleteAtTheEnd) {
    TempDir dir;
    const auto path = dir.path() / "live.vcd";
    std::string error;
    auto trace = OpenVcdTrace(path.string(), &error);
    ASSERT_TRUE(trace) << error;
    EXPECT_NE(ReadFile(path).find("$enddefinitions $end\n"), std::string::npos);

    auto port = TracePort(std::make_unique<ScriptedPort>(0x00, 0x00,
                                                         std::deque<std::uint8_t>{0x08}),
                          trace);
    port->WriteData(0x10);
    port->ReadStatus();
    EXPECT_EQ(ReadFile(path).find("#1\n"), std::string::npos) << "buffered, not yet written";
    FlushVcdTrace(*trace);  // the program is about to wait: what came before is on disk
    std::string text = ReadFile(path);
    EXPECT_NE(text.find("#1\n1!\n#2\n1%\n"), std::string::npos) << text;

    port.reset();  // closing the port alone ends nothing: the trace lives until exit
    text = ReadFile(path);
    EXPECT_EQ(text.find("#3\n"), std::string::npos) << text;
    trace.reset();
    text = ReadFile(path);
    EXPECT_EQ(text.substr(text.size() - 3), "#3\n");
}

// A port kept busy without a pause still reaches the disk within a second: a run killed
// outright loses no more than that.
TEST(LineTrace, ABusyPortIsWrittenOutWithinASecond) {
    TempDir dir;
    const auto path = dir.path() / "busy.vcd";
    std::string error;
    auto trace = OpenVcdTrace(path.string(), &error);
    ASSERT_TRUE(trace) << error;
    auto port = TracePort(std::make_unique<ScriptedPort>(0x00, 0x00, std::deque<std::uint8_t>{}),
                          trace);
    port->WriteData(0x01);
    const std::size_t before = ReadFile(path).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    for (int i = 0; i < 300; ++i) {
        port->WriteData(0x01);  // no change: nothing to write but the clock is looked at
    }
    // The dump is written beside the program: it reaches the file a moment later, well
    // within the second.
    std::string text = ReadFile(path);
    for (int wait = 0; wait < 50 && text.find("#1\n1&\n") == std::string::npos; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = ReadFile(path);
    }
    EXPECT_GT(text.size(), before);
    EXPECT_NE(text.find("#1\n1&\n"), std::string::npos) << text;
}

// A port that joins while the accesses of the one before are still on their way to the file
// comes after them, at the next access's time.
TEST(LineTrace, APortThatJoinsComesAfterEveryAccessBeforeIt) {
    TempDir dir;
    const auto path = dir.path() / "two.vcd";
    std::string error;
    {
        auto trace = OpenVcdTrace(path.string(), &error);
        ASSERT_TRUE(trace) << error;
        auto first = TracePort(
            std::make_unique<ScriptedPort>(0x00, 0x00, std::deque<std::uint8_t>{0x08}), trace);
        for (int i = 0; i < 40000; ++i) {  // more than one hand-over to the writer
            first->WriteData(i % 2 == 0 ? 0x01 : 0x00);
        }
        first->ReadStatus();
        first.reset();
        auto second = TracePort(
            std::make_unique<ScriptedPort>(0x02, 0x04, std::deque<std::uint8_t>{}), trace);
        second->WriteControl(0x00);
    }
    const std::string text = ReadFile(path);
    const std::string end =
        "#39999\n1&\n#40000\n0&\n#40001\n1%\n0*\n0+\n0,\n0-\n"
        "#40002\nx%\nx*\nx+\nx,\nx-\n1'\n10\n#40003\n00\n#40004\n";
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

// Many more changes than the buffer holds, at times of many digits: the dump is what a plain
// formatter writes for the same accesses.
TEST(LineTrace, ALongRunIsWrittenWholeAcrossManyBuffers) {
    TempDir dir;
    const auto path = dir.path() / "long.vcd";
    std::string error;
    std::string expected;
    {
        auto trace = OpenVcdTrace(path.string(), &error);
        ASSERT_TRUE(trace) << error;
        auto port = TracePort(
            std::make_unique<ScriptedPort>(0x00, 0x00, std::deque<std::uint8_t>{}), trace);
        char line[64];
        for (std::uint64_t n = 1; n <= 1200000; ++n) {
            const bool high = (n % 7) < 3;
            port->WriteData(high ? 0x01 : 0x00);
            if (n == 1 || (n % 7) == 0 || (n % 7) == 3) {  // d0 starts low
                std::snprintf(line, sizeof line, "#%llu\n%c&\n", static_cast<unsigned long long>(n),
                              high ? '1' : '0');
                expected += line;
            }
        }
        expected += "#1200001\n";
    }
    const std::string text = ReadFile(path);
    ASSERT_GT(text.size(), 20u * 65536u);
    const std::string tail = text.substr(text.find("$end\n#", text.find("$dumpvars")) + 5);
    EXPECT_TRUE(tail == expected) << "the dump differs from the plain formatter's";
}

// A second trace into a file that one is writing is refused, and the first is left whole.
TEST(LineTrace, ASecondTraceIntoTheSameFileIsRefused) {
    TempDir dir;
    const auto path = dir.path() / "shared.vcd";
    std::string error;
    auto first = OpenVcdTrace(path.string(), &error);
    ASSERT_TRUE(first) << error;
    const std::string header = ReadFile(path);
    EXPECT_FALSE(OpenVcdTrace(path.string(), &error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_NE(error.find("another program is writing a trace to it"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(path), header);
    first.reset();  // the lock goes with the first trace
    EXPECT_TRUE(OpenVcdTrace(path.string(), &error)) << error;
}

// A file that takes no bytes fails at once, naming the file and the reason.
TEST(LineTrace, AFileThatCannotBeWrittenFailsAtTheStart) {
    std::string error;
    EXPECT_FALSE(OpenVcdTrace("/dev/full", &error));
    EXPECT_EQ(error, "cannot write the trace file /dev/full: No space left on device");
}

// The reader of a trace going through a pipe goes away mid-run: the fault is kept, named, and
// nothing more is written.
TEST(LineTrace, AWriteThatFailsMidRunIsKeptAsTheFault) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    const std::string path = "/proc/self/fd/" + std::to_string(fds[1]);
    std::string error;
    auto trace = OpenVcdTrace(path, &error);
    ASSERT_TRUE(trace) << error;
    ::close(fds[1]);
    EXPECT_EQ(VcdTraceFault(*trace), "");
    ::close(fds[0]);
    auto port = TracePort(std::make_unique<ScriptedPort>(0x00, 0x00, std::deque<std::uint8_t>{}),
                          trace);
    port->WriteData(0xFF);
    FlushVcdTrace(*trace);
    EXPECT_EQ(VcdTraceFault(*trace), "cannot write the trace file " + path + ": Broken pipe");
    port.reset();
    trace.reset();
    std::signal(SIGPIPE, oldPipe);
}

// A file that held something (an old, longer trace) holds only the new trace afterwards.
TEST(LineTrace, ReplacesWhatTheFileHeld) {
    TempDir dir;
    const auto path = dir.path() / "old.vcd";
    std::ofstream(path) << std::string(200000, 'z');
    std::string error;
    OpenVcdTrace(path.string(), &error).reset();
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.rfind(kDefinitions, 0), 0u) << text.substr(0, 80);
    EXPECT_EQ(text.find('z'), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 8), "$end\n#1\n");
}

TEST(LineTrace, ATraceWithNoPortStillEndsAsAValidDump) {
    TempDir dir;
    const auto path = dir.path() / "empty.vcd";
    std::string error;
    OpenVcdTrace(path.string(), &error).reset();
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("$enddefinitions $end\n#0\n$dumpvars\nx!\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 8), "$end\n#1\n");
}

TEST(LineTrace, AFileThatCannotBeCreatedIsAnErrorThatNamesIt) {
    TempDir dir;
    const std::string path = (dir.path() / "missing" / "run.vcd").string();
    std::string error;
    EXPECT_FALSE(OpenVcdTrace(path, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST(LineTrace, WithoutATraceTheBackendIsPassedThrough) {
    auto inner = std::make_unique<ScriptedPort>(0, 0, std::deque<std::uint8_t>{});
    PortBackend* raw = inner.get();
    EXPECT_EQ(TracePort(std::move(inner), nullptr).get(), raw);
}
