// pinwork-cli's port choice against the panel program's: the same BIOS words give the same
// application record, and the same ports are refused with the same words.
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/pinwork.h"
#include "app/state.h"
#include "bench/bench_backend.h"
#include "cli/commands.h"
#include "panel/controls.h"
#include "fake_panels.h"
#include "platform/io.h"
#include "platform/io/port_backend.h"
#include "platform/memory.h"
#include "platform/start/engine_options.h"
#include "platform/ui.h"

namespace {

// Goes into App.SelectionPanel and again into each fake_panels::Set, so the choice a test sets
// sits on the panel that App names.
constexpr int kSelectionPanel = 3;

// The two port addresses the bench reports as BIOS words; 0 stands for an entry with no port.
// There is no field for LPT3, whose address is fixed.
struct Bios {
    std::uint16_t lpt1;
    std::uint16_t lpt2;
};

// Makes the bench the port backend with these BIOS words. It returns void because ASSERT_TRUE can
// only be used in such a function.
void UseBench(const Bios& bios) {
    auto bench = std::make_shared<bench::BenchSettings>();
    bench->options.lpt1 = bios.lpt1;
    bench->options.lpt2 = bios.lpt2;
    EngineOptions o;
    o.backend = PortBackendKind::kPlugin;
    o.plugin = "--bench";
    o.pluginSettings = bench;
    std::string why;
    ASSERT_TRUE(ApplyEngineOptions(o, &why)) << why;
    // Later checks expect OpenPortBase() to be 0 after a refusal, which a port still open from an
    // earlier case would spoil.
    ClosePort();
}

// What the panel program records after discovery and the operator's choice `index`.
ApplicationState PanelChoice(int index) {
    // App is global, so it is cleared whole before each choice. The result goes back by value
    // because the caller clears App again before it runs the command line's side.
    App = ApplicationState{};
    App.SelectionPanel = kSelectionPanel;
    fake_panels::Clear();
    InizializeLptAddr();
    fake_panels::Set(kSelectionPanel, SELECT_PORT, index);
    GetLpt();
    return App;
}

// Compares the address table only at the chosen index; the other entries may differ between the
// two programs.
void ExpectSameChoice(const ApplicationState& panel, const ApplicationState& cli, int index) {
    EXPECT_EQ(cli.LptAddrTable[index], panel.LptAddrTable[index]);
    EXPECT_EQ(cli.LptBase, panel.LptBase);
    EXPECT_EQ(cli.StatusPort, panel.StatusPort);
    EXPECT_EQ(cli.ControlPort, panel.ControlPort);
    EXPECT_EQ(cli.LptNumber, panel.LptNumber);
}

// The expected values come from running the panel's code, not from a table here. Where the panel
// ends with LptBase 0, ChoosePort must return false and leave no port open.
TEST(CliPortChoice, LptNumbersResolveAsTheSelectionPanelDoes) {
    const Bios biosCases[] = {{0x378, 0x278}, {0x3BC, 0x378}, {0x378, 0}, {0, 0x278}};
    for (const Bios& bios : biosCases) {
        UseBench(bios);
        for (int index = 0; index < 3; ++index) {
            SCOPED_TRACE(testing::Message() << "BIOS " << std::hex << bios.lpt1 << "/"
                                            << bios.lpt2 << ", LPT" << index + 1);
            const ApplicationState panel = PanelChoice(index);
            // Without this reset, values left by the panel's run could pass for the command line's
            // own.
            App = ApplicationState{};
            ClosePort();
            std::string error;
            // The panel counts from 0 and PortChoice from 1, so index 2 asks for LPT3. The second
            // field, an address, stays 0.
            const bool opened = cli::ChoosePort(cli::PortChoice{index + 1, 0}, &error);
            ExpectSameChoice(panel, App, index);
            EXPECT_EQ(opened, panel.LptBase != 0) << error;
            EXPECT_EQ(OpenPortBase(), opened ? panel.LptBase : 0);
        }
    }
}

TEST(CliPortChoice, AMissingPortIsRefusedWithTheSelectionPanelsWords) {
    UseBench({0x378, 0});
    App = ApplicationState{};
    App.SelectionPanel = kSelectionPanel;
    fake_panels::Clear();
    InizializeLptAddr();
    fake_panels::Set(kSelectionPanel, SELECT_PORT, 1);
    Selected(kSelectionPanel, SELECT_PORT, EVENT_VAL_CHANGED, nullptr, 0, 0);
    const std::string popup = fake_panels::LastPopup();
    ASSERT_NE(popup.find(": "), std::string::npos);
    // Keeps what follows the first colon and space: "A: b: c" would give "b: c".
    const std::string words = popup.substr(popup.find(": ") + 2);

    std::string error;
    EXPECT_FALSE(cli::ChoosePort(cli::PortChoice{2, 0}, &error));
    // rfind from position 0 can match only at the start, so the error must begin with the panel's
    // words but may go on after them.
    EXPECT_EQ(error.rfind(words, 0), 0u) << "panel: " << words << "\ncli: " << error;
    EXPECT_EQ(OpenPortBase(), 0);
}

// LPT3 has its fixed address: choosing it reads nothing, so it works where the BIOS data
// area cannot be read.
TEST(CliPortChoice, Lpt3NeedsNoReadOfTheBiosDataArea) {
    UseBench({0x378, 0x278});
    int reads = 0;
    SetPhysicalMemorySource([&reads](std::uint32_t, void*, std::size_t, std::string* why) {
        ++reads;
        *why = "no access";
        return false;
    });
    App = ApplicationState{};
    std::string error;
    EXPECT_TRUE(cli::ChoosePort(cli::PortChoice{3, 0}, &error)) << error;
    EXPECT_EQ(App.LptBase, 0xD000);
    // Success alone would not show this: a read could have been tried and its failure ignored.
    EXPECT_EQ(reads, 0);
}

// LPT number 0 with an address selects by address. 2BCh is in neither BIOS word, yet it is taken,
// with status at base + 1 (2BDh) and control at base + 2 (2BEh).
TEST(CliPortChoice, AnAddressIsUsedAsGiven) {
    UseBench({0x378, 0x278});
    App = ApplicationState{};
    std::string error;
    ASSERT_TRUE(cli::ChoosePort(cli::PortChoice{0, 0x2BC}, &error)) << error;
    EXPECT_EQ(App.LptBase, 0x2BC);
    EXPECT_EQ(App.StatusPort, 0x2BD);
    EXPECT_EQ(App.ControlPort, 0x2BE);
    EXPECT_EQ(App.LptNumber, 0);
    EXPECT_EQ(OpenPortBase(), 0x2BC);
}

TEST(CliPortChoice, APortThatCannotBeOpenedGivesTheBackendsReason) {
    const std::string reason = "LPT1 (378h): /dev/parport0 is held by another program; close it";
    UseBench({0x378, 0x278});
    // Fails for whatever address it is asked to open. The test then wants the reason back word for
    // word, with nothing added.
    SetPortFactory([&reason](std::uint16_t) {
        PortOpenResult result;
        result.status = PORT_ERR_BUSY;
        result.reason = reason;
        return result;
    });
    App = ApplicationState{};
    std::string error;
    EXPECT_FALSE(cli::ChoosePort(cli::PortChoice{1, 0}, &error));
    EXPECT_EQ(error, reason);
    EXPECT_EQ(App.LptBase, 0x378) << "chosen, like the panel's choice, but not opened";
    EXPECT_EQ(OpenPortBase(), 0);
}

}  // namespace
