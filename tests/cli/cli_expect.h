// Checks shared by the tests that run pinwork-cli: a part of a text, and a fault (exit 1,
// nothing on stdout, one stderr line saying why).
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "run_cli.h"

namespace cli_test {

inline bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline void ExpectFault(const Outcome& run, const std::string& why) {
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(Has(run.err, why)) << run.err;
}

}  // namespace cli_test
