// Monitor's rows on their way to standard output, in-process with times given by the test:
// when gathered rows are written out, that none is lost or reordered, and that a write-out
// that fails is reported as monitor's output fault.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/pending_rows.h"
#include "cli/row_buffer.h"
#include "platform/core/process.h"

namespace {

using cli::PendingRows;

// What has reached the file so far, without moving the stream's position. The stream is
// not flushed: what PendingRows left in its buffer has not been written out.
std::string Written(std::FILE* file) {
    struct stat info {};
    if (::fstat(::fileno(file), &info) != 0) return "<no fstat>";
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    const ssize_t got = ::pread(::fileno(file), text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

struct Step {
    const char* row;  // nullptr: a write-out, as before a wait or at the end of a run
    double at;        // seconds
    const char* written;  // everything in the file after the step
};

struct Schedule {
    const char* name;
    bool lineByLine;
    std::vector<Step> steps;
};

void PrintTo(const Schedule& s, std::ostream* os) {
    *os << s.name;
}

class PendingRowsSchedule : public testing::TestWithParam<Schedule> {};

TEST_P(PendingRowsSchedule, WritesOutWhenDue) {
    const Schedule& s = GetParam();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    {
        auto rows = std::make_unique<PendingRows>(out, err, s.lineByLine, 10.0);
        for (std::size_t i = 0; i < s.steps.size(); ++i) {
            const Step& step = s.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            const int status = step.row ? rows->Add(step.row, step.at) : rows->WriteOut(step.at);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(Written(out), step.written);
        }
    }
    EXPECT_EQ(Written(err), "");
    std::fclose(out);
    std::fclose(err);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PendingRowsSchedule,
    testing::Values(
        // Ticks without waits: out half a second after the last write-out, or when asked.
        Schedule{"gathered",
                 false,
                 {{"a\n", 10.0, ""},
                  {"b\n", 10.3, ""},
                  {"c\n", 10.49, ""},
                  {"d\n", 10.5, "a\nb\nc\nd\n"},
                  {"e\n", 10.9, "a\nb\nc\nd\n"},
                  {nullptr, 11.2, "a\nb\nc\nd\ne\n"},  // before a wait
                  {"f\n", 11.6, "a\nb\nc\nd\ne\n"},    // the wait's write-out counts
                  {"g\n", 11.7, "a\nb\nc\nd\ne\nf\ng\n"},
                  {nullptr, 11.8, "a\nb\nc\nd\ne\nf\ng\n"},  // nothing pending
                  {"h\n", 12.29, "a\nb\nc\nd\ne\nf\ng\n"},
                  {nullptr, 12.3, "a\nb\nc\nd\ne\nf\ng\nh\n"}}},  // the end of the run
        // A terminal: every row as it comes.
        Schedule{"line_by_line",
                 true,
                 {{"a\n", 10.0, "a\n"},
                  {"b\n", 10.0, "a\nb\n"},
                  {nullptr, 10.1, "a\nb\n"},
                  {"c\n", 10.2, "a\nb\nc\n"}}}),
    [](const testing::TestParamInfo<Schedule>& info) { return info.param.name; });

// Rows made faster than the clock rule would write them out fill the buffer: it goes out
// whole before a row could overflow it, in order, and the end of the run writes the rest.
TEST(PendingRows, AFullBufferIsWrittenOutWithEveryRowInOrder) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    auto rows = std::make_unique<PendingRows>(out, err, false, 0.0);
    std::string added;
    int writeOuts = 0;
    std::size_t before = 0;
    for (int i = 0; added.size() < 3 * PendingRows::kCapacity; ++i) {
        // Rows of many lengths, the longest a row can be among them.
        std::string row = std::to_string(i) + ",";
        row.append(i % 50 == 0 ? cli::RowBuffer::kCapacity - row.size() - 1
                               : static_cast<std::size_t>(i % 97),
                   'x');
        row += '\n';
        ASSERT_EQ(rows->Add(row, 0.0), 0);
        added += row;
        ASSERT_LE(rows->pending(), PendingRows::kCapacity - cli::RowBuffer::kCapacity);
        const std::size_t now = Written(out).size();
        if (now != before) {
            ++writeOuts;
            ASSERT_EQ(now + rows->pending(), added.size()) << "a row went missing";
            before = now;
        }
    }
    EXPECT_GE(writeOuts, 3);
    ASSERT_EQ(rows->WriteOut(0.0), 0);
    EXPECT_EQ(Written(out), added);
    EXPECT_EQ(Written(err), "");
    std::fclose(out);
    std::fclose(err);
}

// Into a device that takes nothing: gathered rows fail at their write-out, a terminal's at
// once, each with monitor's one line saying why.
TEST(PendingRows, AFailedWriteOutEndsWithOneLine) {
    for (const bool lineByLine : {false, true}) {
        SCOPED_TRACE(lineByLine ? "line by line" : "gathered");
        std::FILE* out = std::fopen("/dev/full", "w");
        std::FILE* err = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ASSERT_NE(err, nullptr);
        auto rows = std::make_unique<PendingRows>(out, err, lineByLine, 0.0);
        const int added = rows->Add("0.000,1.0,0,0,0,0,11\n", 0.1);
        const int status = lineByLine ? added : rows->WriteOut(0.2);
        EXPECT_EQ(added, lineByLine ? 1 : 0);
        EXPECT_EQ(status, 1);
        std::fflush(err);
        EXPECT_EQ(Written(err),
                  "pinwork-cli: monitor: cannot write to standard output: No space left on "
                  "device\n");
        std::fclose(out);
        std::fclose(err);
    }
}

// What decides between the two: a terminal is one, a file, a pipe and the null device not.
TEST(PendingRows, OnlyATerminalCountsAsOne) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::FILE* terminal = std::fopen(::ptsname(master), "w");
    ASSERT_NE(terminal, nullptr);
    EXPECT_TRUE(IsTerminal(terminal));
    std::fclose(terminal);
    ::close(master);

    std::FILE* file = std::tmpfile();
    std::FILE* null = std::fopen("/dev/null", "w");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::FILE* pipe = ::fdopen(fds[1], "w");
    for (std::FILE* stream : {file, null, pipe}) {
        ASSERT_NE(stream, nullptr);
        EXPECT_FALSE(IsTerminal(stream));
        std::fclose(stream);
    }
    ::close(fds[0]);
}

}  // namespace
