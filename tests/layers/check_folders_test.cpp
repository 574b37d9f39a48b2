// The folder check over a small tree of its own: every folder described and listed passes;
// a folder without its README or its row, and a row without its folder, fail by name.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "backends/temp_dir.h"
#include "layers/run_script.h"

namespace {

using layers_test::Outcome;

// The last table names tests/, a folder the tree does not have, so a check that read rows outside
// the Layout section would report a fault.
constexpr char kLayout[] =
    "# tool\n\n## Layout\n\n"
    "| folder | what is in it |\n"
    "|---|---|\n"
    "| `app/` | the program |\n"
    "| `platform/` | the engine: `ui.h` in `platform/ui/` |\n"  // the first column only
    "| `platform/ui/`, `bench/` | the toolkit; the bench |\n"
    "| `docs/` | notes |\n"
    "\n## Tests\n\n| `tests/` | not the Layout table |\n";

// Builds a tree that passes, from which each test then departs by one change. The fixture is made
// anew for each test, so folders removed in one are back in the next.
class FolderTree : public ::testing::Test {
protected:
    void SetUp() override {
        Write("docs/development.md", kLayout);
        for (const char* dir : {"app", "platform", "platform/ui", "bench"}) {
            Write(std::string(dir) + "/README.md", "what lives here\n");
        }
        // Neither build/ nor .git/ has a README or a row, so the passing test also shows that the
        // check leaves them out.
        std::filesystem::create_directories(dir.path() / "build/default");
        std::filesystem::create_directories(dir.path() / ".git");
    }
    void Write(const std::string& file, const std::string& text) {
        const std::filesystem::path path = dir.path() / file;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the script runs. An existing file is overwritten.
        std::ofstream(path) << text;
    }
    Outcome Check() { return layers_test::RunScript(PINWORK_CHECK_FOLDERS, dir.path()); }
    TempDir dir;
};

TEST_F(FolderTree, EveryFolderDescribedAndListedPasses) {
    const Outcome run = Check();
    EXPECT_EQ(run.status, 0) << run.output;
    // The five are app, platform, platform/ui, bench and docs.
    EXPECT_EQ(run.output, "check-folders: 5 folders, each described\n");
}

TEST_F(FolderTree, AFolderWithoutItsReadmeFails) {
    std::filesystem::remove(dir.path() / "platform/ui/README.md");
    const Outcome run = Check();
    EXPECT_EQ(run.status, 1);
    // Compares the first line with its newline. Output without a newline gives an empty string
    // here, since npos + 1 wraps to 0, and the test fails.
    EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1),
              "platform/ui/README.md: error: missing: say what lives in platform/ui/ and what "
              "it may use\n");
}

TEST_F(FolderTree, AFolderWithoutItsRowFails) {
    for (const char* folder : {"cli", "bench/ui"}) {
        SCOPED_TRACE(folder);
        Write(std::string(folder) + "/README.md", "what lives here\n");
        const Outcome run = Check();
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1),
                  std::string("docs/development.md: error: the Layout table has no row for ") + folder +
                      "/\n");
        // Leaves the tree passing again, so the next round has only its own folder to report.
        std::filesystem::remove_all(dir.path() / folder);
    }
}

// Deeper folders of the engine and the bench count too; a system's own folder needs its row
// but is described by the README above it.
TEST_F(FolderTree, NestedFoldersNeedTheirRowAndTheWingsTheirReadme) {
    std::filesystem::create_directories(dir.path() / "platform/ui/linux");
    // The added row sits under a second Layout heading, after the Tests section, and must count as
    // well: five folders become six.
    Write("docs/development.md",
          std::string(kLayout) + "\n## Layout\n\n| `platform/ui/linux/` | Linux only |\n");
    Outcome run = Check();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "check-folders: 6 folders, each described\n");

    // This folder has neither row nor README, so one run must report both, the missing row first.
    std::filesystem::create_directories(dir.path() / "platform/ui/panel");
    run = Check();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1),
              "docs/development.md: error: the Layout table has no row for platform/ui/panel/\n");
    EXPECT_NE(run.output.find("platform/ui/panel/README.md: error: missing"), std::string::npos)
        << run.output;
    // The linux folder still has no README, and must stay unreported while its sibling is named.
    EXPECT_EQ(run.output.find("platform/ui/linux/README.md"), std::string::npos) << run.output;
}

TEST_F(FolderTree, ARowWithoutItsFolderFails) {
    // Takes the README away too, leaving the row as the only fault. That row also names
    // platform/ui/, which still exists, so each name in a cell is checked by itself.
    std::filesystem::remove_all(dir.path() / "bench");
    const Outcome run = Check();
    EXPECT_EQ(run.status, 1);
    // The whole output is compared, with the path in canonical form because the temporary folder
    // may be reached through a symbolic link.
    EXPECT_EQ(run.output,
              "docs/development.md: error: the Layout table names bench/, which does not exist\n"
              "check-folders: 1 fault(s) in " + std::filesystem::canonical(dir.path()).string() +
              "\n");
}

}  // namespace
