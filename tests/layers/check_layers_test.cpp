// The include check over a small tree of its own: the tree as the layers want it passes, and
// each include planted against a layer fails with the file, the line and the rule.
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "backends/temp_dir.h"
#include "layers/run_script.h"

namespace {

// The tree's files and their includes; every include here is one the layers allow.
const std::vector<std::pair<const char*, const char*>> kCleanTree = {
    {"app/state.h", "#include <cstdint>\n"},
    {"app/pinwork.h", "#include \"platform/ui.h\"\n"},
    {"app/main.cpp",
     "#include \"app/state.h\"\n#include \"platform/ui.h\"\n#include \"platform/engine.h\"\n"
     "#include <queue>\n"                      // a library header that starts with a q
     "// #include <QWidget> in a comment\n"},
    {"port/spp_lines.h", "// register bits\n"},
    {"port/spp.h", "#include \"spp_lines.h\"\n"},  // next to the including file
    {"port/spp.cpp", "#include \"port/spp.h\"\n#include \"platform/io.h\"\n"},
    {"spi/spi_lines.h", "// bus lines\n"},
    {"spi/spi.h", "#include \"spi/spi_lines.h\"\n"},
    {"spi/spi.cpp",
     "#include \"spi/spi.h\"\n#include \"app/state.h\"\n#include \"platform/io.h\"\n"},
    {"panel/operator.cpp",
     "#include \"port/spp.h\"\n#include \"spi/spi.h\"\n#include \"platform/fmt.h\"\n"
     "#include \"platform/memory.h\"\n"},
    {"platform/ui.h", "#include <cstddef>\n"},
    {"platform/io.h", ""},
    {"platform/fmt.h", ""},
    {"platform/memory.h", ""},
    {"platform/engine.h", ""},
    {"platform/ui/panel/ui_engine.h",
     "#include <QWidget>\n#include \"platform/ui.h\"\n"
     "#include \"platform/ui/controls/led_widget.h\"\n#include \"platform/start/engine_options.h\"\n"},
    {"platform/ui/controls/led_widget.h", "#include <QWidget>\n#include \"platform/ui.h\"\n"},
    {"platform/core/messages.h", "#include \"platform/fmt.h\"\n"},
    {"platform/core/posix/clock.h", "#include \"platform/core/messages.h\"\n"},
    {"platform/net/publisher.h", "#include \"platform/core/messages.h\"\n"},
    {"platform/bus/bus_recorder.h",
     "#include \"platform/io/port_backend.h\"\n#include \"platform/core/messages.h\"\n"
     "#include \"spi/spi_lines.h\"\n"},
    {"platform/bus/ui/bus_view.h",
     "#include <QWidget>\n#include \"platform/bus/bus_recorder.h\"\n"
     "#include \"platform/ui/panel/ui_engine.h\"\n"},
    {"platform/io/linux/ppdev_port.cpp",
     "#include \"platform/io/port_backend.h\"\n#include \"platform/core/posix/clock.h\"\n"},
    {"platform/io/win/win_ports.h", ""},
    {"platform/io/win/win_ports.cpp",
     "#include \"platform/io/win/win_ports.h\"\n#include \"platform/io/port_backend.h\"\n"},
    {"platform/io/port_backend.h", "#include <cstdint>\n"},
    {"platform/io/trace_port.cpp",
     "#include \"platform/io/port_backend.h\"\n#include \"port/spp_lines.h\"\n"
     "#include \"../../spi/spi_lines.h\"\n"},
    {"platform/start/engine_options.h",
     "#include \"platform/io/port_backend.h\"\n#include \"platform/net/publisher.h\"\n"},
    {"platform/start/backend_plugin.h", ""},
    {"bench/bench.h",
     "#include \"platform/io/port_backend.h\"\n#include \"platform/start/backend_plugin.h\"\n"
     "#include \"port/spp_lines.h\"\n#include \"spi/spi_lines.h\"\n"
     "#include \"platform/memory.h\"\n"},
    {"bench/ui/bench_panel.cpp", "#include <QLabel>\n#include \"bench/bench.h\"\n"},
    {"cli/run.cpp", "#include \"app/state.h\"\n#include \"platform/start/engine_options.h\"\n"},
};

using layers_test::Outcome;

// The script's path comes from PINWORK_CHECK_LAYERS, a macro the build has to define as a string.
// RunScript merges standard error into the output, so the tests below can search a single text for
// the error lines and the summary.
Outcome CheckLayers(const std::filesystem::path& root) {
    return layers_test::RunScript(PINWORK_CHECK_LAYERS, root);
}

// Each test runs on its own fixture object and so on its own dir, which SetUp fills with the clean
// tree. A fault planted by one test therefore never reaches another, and a test states just how
// its tree differs from the clean one.
class LayerTree : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [file, text] : kCleanTree) Write(file, text);
    }
    // Writes `file` anew: two comment lines, then `text`, so a planted include is on line 3.
    void Plant(const std::string& file, const std::string& include) {
        Write(file, "// planted\n//\n" + include + "\n");
    }
    void Write(const std::string& file, const std::string& text) {
        const std::filesystem::path path = dir.path() / file;
        // Folders that already exist are no error here, and missing ones are made. The row for
        // scpi/tree.cpp relies on this, as the clean tree has no scpi/ folder.
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary: it truncates what was there and is closed at the end of this
        // statement, so the text is in the file before a test starts the script.
        std::ofstream(path) << text;
    }
    TempDir dir;
};

// The baseline for the planted cases: they compare the first line of output, so an error that the
// clean tree gave by itself could be taken for the planted one.
TEST_F(LayerTree, TheLayeredTreePasses) {
    const Outcome run = CheckLayers(dir.path());
    EXPECT_EQ(run.status, 0) << run.output;
    // Checked apart from the status, so that an error line printed by a run that still exits with
    // 0 fails the test too.
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
}

// One row of the table: a single directive planted in a single file, and the rule it must be
// refused with.
struct PlantedCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores, as googletest demands.
    const char* name;
    // Relative to the tree's root, with forward slashes. The same text must open the error line,
    // so it is written just as the script prints it.
    const char* file;
    // The whole directive, odd spacing included. It must contain a '<' or a '"', since the test
    // cuts the shown name from there.
    const char* include;
    const char* rule;  // the end of the error line
};

// googletest finds this by the argument's type and prints the row's name in failure messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.name; }

class PlantedInclude : public LayerTree, public ::testing::WithParamInterface<PlantedCase> {};

// SetUp has written the clean tree by the time the body runs, so the planted file is the one
// difference the script can object to.
TEST_P(PlantedInclude, FailsNamingTheFileTheLineAndTheRule) {
    const PlantedCase& c = GetParam();
    Plant(c.file, c.include);
    const Outcome run = CheckLayers(dir.path());
    // Exactly 1, not merely non-zero: RunScript gives -1 when the script did not exit normally,
    // and bash itself exits with 127 when it can't find the script.
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string include = c.include;
    // Keeps the delimiters and drops what stands before them: "  #  include <QObject>" is shown as
    // <QObject>. A relative path is expected as it was written, not resolved.
    const std::string shown = include.substr(include.find_first_of("<\""));
    const std::string expected =
        std::string(c.file) + ":3: error: includes " + shown + ": " + c.rule + "\n";
    // Takes the first line with its line break, leaving out the summary that follows. If the
    // output has no line break, find returns npos, adding 1 wraps to 0, and the empty string fails
    // the comparison with the whole output printed.
    EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1), expected) << run.output;
}

// These texts are compared in full, up to the end of the line, so a rule's wording must be changed
// here and in the script together.
constexpr char kNoQt[] = "app/ port/ spi/ panel/ include nothing of Qt";
constexpr char kInterface[] =
    "app/ port/ spi/ panel/ include of platform/ only ui.h, io.h, fmt.h, memory.h, engine.h";
constexpr char kLeaf[] = "a line leaf includes nothing";
constexpr char kOnlyLeaves[] = "platform/ and bench/ include of app/ port/ spi/ panel/ only the "
                               "line leaves port/spp_lines.h, spi/spi_lines.h";
constexpr char kNoBench[] = "the engine (platform/) includes nothing of bench/";
constexpr char kNoOptions[] = "bench/ includes nothing of the engine's options";
// Takes over where kNoQt does not apply: QTimer in panel/operator.cpp is answered with kNoQt, but
// in bench/bench.h, which lies outside the four panel folders, with this rule.
constexpr char kQtWings[] = "only platform/ui/, platform/bus/ui/ and bench/ui/ include Qt";
// Including the record itself is not always allowed: from platform/ or bench/ the answer is
// kOnlyLeaves, even for app/state.h.
constexpr char kOnlyState[] =
    "of app/, only the application-state record app/state.h is included outside it";
constexpr char kCoreFloor[] =
    "platform/core/ includes of platform/ only core/ and the interface headers";
constexpr char kIoFloor[] =
    "platform/io/ includes of platform/ only core/, io/ and the interface headers";
constexpr char kNetFloor[] =
    "platform/net/ includes of platform/ only core/, net/ and the interface headers";
constexpr char kBusFloor[] =
    "platform/bus/ includes of platform/ only core/, io/, bus/ and the interface headers";
constexpr char kStartFloor[] = "platform/start/ includes nothing of platform/ui/ or platform/bus/";
constexpr char kToolkitNoBus[] = "the panel toolkit (platform/ui/) includes nothing of platform/bus/";
constexpr char kControlsFloor[] =
    "the controls (platform/ui/controls/) include nothing of the panel engine (platform/ui/panel/)";
constexpr char kSystems[] = "a system's folder (linux/ or posix/, win/) includes nothing of the other's";

// Some included names, such as bench/ui/bench_panel.h, have no file in the tree, so the rule must
// follow from the written path alone. BusWithItsWindow expects kBusFloor although platform/bus/ui/
// lies under platform/bus/: the window's folder does not count as part of the bus floor. The rows
// don't depend on each other's order.
const PlantedCase kPlanted[] = {
    {"QtInThePanelCode", "panel/operator.cpp", "#include <QTimer>", kNoQt},
    {"QtByModulePath", "app/main.cpp", "#include <QtWidgets/QWidget>", kNoQt},
    {"QtOldStyleHeader", "spi/spi.cpp", "#include <qglobal.h>", kNoQt},
    {"QtInQuotes", "port/spp.cpp", "#include \"QString\"", kNoQt},
    {"SpacedDirective", "app/state.h", "  #  include <QObject>", kNoQt},
    {"ToolkitInside", "app/main.cpp", "#include \"platform/ui/panel/ui_engine.h\"", kInterface},
    {"EngineOptions", "port/spp.cpp", "#include \"platform/start/engine_options.h\"", kInterface},
    {"InsideByRelativePath", "app/main.cpp", "#include \"../platform/io/port_backend.h\"",
     kInterface},
    {"LeafWithLibraryHeader", "port/spp_lines.h", "#include <cstdint>", kLeaf},
    {"LeafWithLeaf", "spi/spi_lines.h", "#include \"port/spp_lines.h\"", kLeaf},
    {"TraceWithStateRecord", "platform/io/trace_port.cpp", "#include \"app/state.h\"",
     kOnlyLeaves},
    {"TraceWithBusHeader", "platform/io/trace_port.cpp", "#include \"../../spi/spi.h\"",
     kOnlyLeaves},
    {"BenchWithRegisterCode", "bench/bench.h", "#include \"port/spp.h\"", kOnlyLeaves},
    {"BenchPanelWithPanelCode", "bench/ui/bench_panel.cpp", "#include \"panel/operator.h\"",
     kOnlyLeaves},
    {"EngineWithBench", "platform/start/engine_options.h", "#include \"bench/bench.h\"", kNoBench},
    {"ToolkitWithBenchPanel", "platform/ui/panel/ui_engine.h", "#include \"bench/ui/bench_panel.h\"",
     kNoBench},
    {"BenchWithEngineOptions", "bench/bench.h", "#include \"platform/start/engine_options.h\"",
     kNoOptions},
    {"QtInPortIo", "platform/io/port_backend.h", "#include <QFile>", kQtWings},
    {"QtInBenchCore", "bench/bench.h", "#include <QTimer>", kQtWings},
    {"QtInTheTool", "cli/run.cpp", "#include <QCoreApplication>", kQtWings},
    {"QtInTheBusAnalysis", "platform/bus/bus_recorder.h", "#include <QObject>", kQtWings},
    // app/ registers the program's callbacks: only its state record is included below it.
    {"PanelWithTheShell", "panel/operator.cpp", "#include \"app/pinwork.h\"", kOnlyState},
    {"ToolWithTheShell", "cli/run.cpp", "#include \"app/pinwork.h\"", kOnlyState},
    {"ScpiWithTheShell", "scpi/tree.cpp", "#include \"../app/pinwork.h\"", kOnlyState},
    // The engine's floors, each against the one above it.
    {"GroundWithPortIo", "platform/core/messages.h", "#include \"platform/io/port_backend.h\"",
     kCoreFloor},
    {"PortIoWithStartOptions", "platform/io/trace_port.cpp",
     "#include \"platform/start/engine_options.h\"", kIoFloor},
    {"PortIoByRelativePath", "platform/io/trace_port.cpp", "#include \"../net/publisher.h\"",
     kIoFloor},
    {"NetWithPortIo", "platform/net/publisher.h", "#include \"platform/io/port_backend.h\"",
     kNetFloor},
    {"BusWithToolkit", "platform/bus/bus_recorder.h", "#include \"platform/ui/panel/ui_engine.h\"",
     kBusFloor},
    {"BusWithItsWindow", "platform/bus/bus_recorder.h", "#include \"platform/bus/ui/bus_view.h\"",
     kBusFloor},
    {"StartWithBus", "platform/start/engine_options.h", "#include \"platform/bus/bus_recorder.h\"",
     kStartFloor},
    {"StartWithToolkit", "platform/start/engine_options.h",
     "#include \"platform/ui/panel/ui_engine.h\"", kStartFloor},
    {"ToolkitWithBus", "platform/ui/panel/ui_engine.h", "#include \"platform/bus/bus_recorder.h\"",
     kToolkitNoBus},
    {"ControlsWithPanelEngine", "platform/ui/controls/led_widget.h",
     "#include \"platform/ui/panel/ui_engine.h\"", kControlsFloor},
    {"LinuxWithWindows", "platform/io/linux/ppdev_port.cpp",
     "#include \"platform/io/win/win_ports.h\"", kSystems},
    {"WindowsWithPosix", "platform/io/win/win_ports.cpp", "#include \"platform/core/posix/clock.h\"",
     kSystems},
};

// Names each case after its row, so a failure reads as
// Table/PlantedInclude.FailsNamingTheFileTheLineAndTheRule/QtInThePanelCode and not with a bare
// index.
INSTANTIATE_TEST_SUITE_P(Table, PlantedInclude, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.name); });

// Shows that the script goes on after its first fault, both into another file and further down the
// same file.
TEST_F(LayerTree, EveryFaultIsReportedAndCounted) {
    Plant("app/main.cpp", "#include <QWidget>");
    Plant("bench/bench.h", "#include \"app/state.h\"\n#include \"platform/start/engine_options.h\"");
    const Outcome run = CheckLayers(dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("app/main.cpp:3: error:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("bench/bench.h:3: error:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("bench/bench.h:4: error:"), std::string::npos) << run.output;
    // Counts includes and not files: one in app/main.cpp and two in bench/bench.h make 3. The
    // lines are searched for one by one, so the order in which the script visits the files is left
    // open.
    EXPECT_NE(run.output.find("check-layers: 3 include(s) against the layers"), std::string::npos)
        << run.output;
}

}  // namespace
