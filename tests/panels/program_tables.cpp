// The program's callback and panel-needs tables handed to the engine before any test runs, as
// PinworkMain hands them over before it loads a panel: for the tests that load the program's
// panel files themselves.
#include <gtest/gtest.h>

#include "app/pinwork.h"

namespace {

class ProgramTables : public ::testing::Environment {
public:
    void SetUp() override { RegisterProgramTables(); }
};

const ::testing::Environment* const kProgramTables =
    ::testing::AddGlobalTestEnvironment(new ProgramTables);

}  // namespace
