// The loader: where files are found (the search directories in order, a name with a
// directory as given), the fixture panel loading quietly, and the arguments it refuses.
#include <string>

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QWidget>

#include "fixture_panels.h"
#include "loader_helpers.h"
#include "platform/ui.h"
#include "platform/ui/ui_testing.h"

namespace {

using loader_test::Lines;
using loader_test::Numeric;

// Each test gets a fresh fixture and so its own two empty directories. TearDown resets the engine
// before the members are destroyed, and their destruction removes the directories with the files
// in them.
class LoaderSearch : public ::testing::Test {
protected:
    void TearDown() override { ui_testing::ResetEngine(); }
    // Puts a window title right after the root widget's opening tag, so that a loaded panel tells
    // which file it came from. The root text must match what PanelXml writes to the character,
    // newline included, as the insert position is counted from it.
    static std::string Titled(const char* title) {
        std::string xml = PanelXml(Numeric(1));
        const std::string root = "<widget class=\"QWidget\" name=\"Fixture\">\n";
        xml.insert(xml.find(root) + root.size(),
                   std::string("<property name=\"windowTitle\"><string>") + title +
                       "</string></property>\n");
        return xml;
    }
    static std::string TitleOf(int panel) {
        char title[64] = {};
        GetPanelAttribute(panel, ATTR_TITLE, title, sizeof title);
        return title;
    }
    QTemporaryDir first, second;
};

TEST_F(LoaderSearch, PlainNameIsLookedForInTheDirectoriesInOrder) {
    WriteFile(first, "Panel.uir", Titled("first"));
    WriteFile(second, "Panel.uir", Titled("second"));
    WriteFile(second, "Only.uir", Titled("only in second"));
    ui_testing::SetPanelSearchDirs({first.path().toStdString(), second.path().toStdString()});

    ::testing::internal::CaptureStderr();
    // Panel.uir lies in both directories, so its title tells which one was searched first;
    // Only.uir makes the search go on past the first.
    const int a = LoadPanel(0, "Panel.uir", 1);
    const int b = LoadPanel(0, "Only.uir", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(TitleOf(a), "first");
    EXPECT_EQ(TitleOf(b), "only in second");
    EXPECT_FALSE(ui_testing::PanelWidget(a)->isVisible()) << "a panel loads hidden";
}

TEST_F(LoaderSearch, NameWithDirectoryIsOpenedAsGiven) {
    const QString path = WriteFile(second, "Elsewhere.uir", Titled("given path"));
    WriteFile(first, "Elsewhere.uir", Titled("search dir"));
    ui_testing::SetPanelSearchDirs({first.path().toStdString()});
    // The search list holds only the directory with the decoy, so the title "search dir" would
    // mean that the given directory was ignored.
    const int panel = LoadPanel(0, qPrintable(path), 1);
    ASSERT_GT(panel, 0);
    EXPECT_EQ(TitleOf(panel), "given path");
}

TEST_F(LoaderSearch, FixturePanelLoadsQuietlyWithEveryControl) {
    WriteFile(first, "Fixture.uir", FixturePanelXml());
    ui_testing::SetPanelSearchDirs({first.path().toStdString()});
    ::testing::internal::CaptureStderr();
    const int panel = LoadPanel(0, "Fixture.uir", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_GT(panel, 0);
    // The loop needs the FIX_ numbers to run without a gap from FIX_COUNT to FIX_OTHER.
    for (int id = FIX_COUNT; id <= FIX_OTHER; ++id) {
        EXPECT_NE(ui_testing::ControlWidget(panel, id), nullptr) << "control " << id;
    }
    EXPECT_EQ(ui_testing::ControlWidget(panel, 99), nullptr);
}

TEST(LoaderArguments, ChildPanelAndNullNameAreRefusedWithALine) {
    ::testing::internal::CaptureStderr();
    EXPECT_LT(LoadPanel(1, "Any.uir", 1), 0);
    EXPECT_LT(LoadPanel(0, nullptr, 1), 0);
    // One line for each refused call: a nonzero first argument, then a null name.
    EXPECT_EQ(Lines(::testing::internal::GetCapturedStderr()).size(), 2);
}

}  // namespace
