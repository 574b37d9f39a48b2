// The command-line side of the two servers: pinwork's --serve [ADDRESS:PORT] among the
// engine's options, and pinwork-cli's serve [--listen ADDRESS:PORT].
#include <gtest/gtest.h>

#include "cli/args.h"
#include "platform/start/engine_options.h"

namespace {

// Checks the two option parsers on argument lists alone, with no server started:
// ParseEngineOptions() from a table of these rows, and cli::ParseCommandLine() case by case. The
// serve, address and rest fields are compared only in rows that expect no error; the others check
// just that there is a message.
struct ServeRow {
    std::vector<std::string> args;
    bool serve;
    std::string address;
    std::vector<std::string> rest;
    bool error;
};

// A bare --serve leaves the address empty and is valid, but "--serve=" with nothing after the sign
// is an error. A following argument is taken as the address only if it looks like one; otherwise
// it is parsed in its own right.
TEST(ServeOption, AddressIsOptional) {
    const ServeRow rows[] = {
        {{"--serve"}, true, "", {}, false},
        {{"--serve", "127.0.0.1:6000"}, true, "127.0.0.1:6000", {}, false},
        {{"--serve", "6000"}, true, "6000", {}, false},
        {{"--serve=0.0.0.0:5025"}, true, "0.0.0.0:5025", {}, false},
        {{"--serve", "--verbose"}, true, "", {}, false},   // the next option is no address
        {{"--serve", "words"}, true, "", {"words"}, false},  // nor is an operand without digits
        {{"--serve="}, true, "", {}, true},
        {{}, false, "", {}, false},
    };
    for (const ServeRow& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.args));
        const ParsedOptions p = ParseEngineOptions(row.args, /*stopAtFirstOperand=*/true);
        EXPECT_EQ(!p.error.empty(), row.error) << p.error;
        if (!row.error) {
            EXPECT_EQ(p.options.serve, row.serve);
            EXPECT_EQ(p.options.serveAddress, row.address);
            EXPECT_EQ(p.rest, row.rest);
        }
    }
}

// An empty error means success. The listen value is kept as typed. A port must come through
// --listen, so "serve 5025" is refused, and the option --serve is answered with a pointer to the
// serve command.
TEST(ServeCommand, ListenAndItsMistakes) {
    cli::ParseResult r = cli::ParseCommandLine({"--bench", "serve", "--listen", "127.0.0.1:0"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.request.command, cli::Command::kServe);
    EXPECT_EQ(r.request.listen, "127.0.0.1:0");
    r = cli::ParseCommandLine({"serve", "--listen=[::1]:5025"});
    EXPECT_EQ(r.request.listen, "[::1]:5025");
    r = cli::ParseCommandLine({"serve"});
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.request.listen, "");  // the default, 127.0.0.1:5025
    r = cli::ParseCommandLine({"serve", "--listen"});
    EXPECT_NE(r.error.find("--listen needs a value"), std::string::npos) << r.error;
    r = cli::ParseCommandLine({"serve", "5025"});
    EXPECT_NE(r.error.find("unexpected argument"), std::string::npos) << r.error;
    r = cli::ParseCommandLine({"--serve", "ports"});
    EXPECT_NE(r.error.find("pinwork-cli serve"), std::string::npos) << r.error;
    r = cli::ParseCommandLine({"status", "--listen", "1"});
    EXPECT_NE(r.error, "");  // --listen belongs to serve only
}

}  // namespace
