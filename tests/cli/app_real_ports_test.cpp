// The panel program's port discovery and choice off the bench, over fake panel controls: the
// BIOS data area closed (a memory device that does not exist), a made-up kernel port list
// (/proc/sys/dev/parport) in a temporary directory, and a fake ppdev kernel behind the port.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/pinwork.h"
#include "app/state.h"
#include "backends/fake_ppdev_kernel.h"
#include "backends/temp_dir.h"
#include "panel/controls.h"
#include "fake_panels.h"
#include "platform/io.h"
#include "platform/io/kernel_ports.h"
#include "platform/io/port_backend.h"
#include "platform/memory.h"
#include "platform/ui.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSelectionPanel = 3;
constexpr int kOperatorPanel = 4;

class RealPortDiscovery : public ::testing::Test {
protected:
    void SetUp() override {
        fake_panels::Clear();
        App = ApplicationState{};
        App.SelectionPanel = kSelectionPanel;
        App.OperatorPanel = kOperatorPanel;
        fs::create_directories(dir.path() / "dev");
        SetPortFactory([this](std::uint16_t base) {
            return OpenPpdevPortWith(kernel.System(dir.path()), base);
        });
    }
    void TearDown() override {
        ClosePort();
        SetPortFactory(nullptr);
        SetPhysicalMemorySource(DevMemSource());
        App = ApplicationState{};
    }
    void AddPort(int number, unsigned base) {
        const fs::path p = dir.path() / "proc" / ("parport" + std::to_string(number));
        fs::create_directories(p);
        std::ofstream(p / "base-addr") << base << "\t0\n";
    }
    // The engine's source for real ports, with /dev/mem closed to this user.
    void Discover() {
        const NamedPort none[2];
        KernelBackedWords w = KernelBackedBiosWords(DevMemSource((dir.path() / "no-mem").string()),
                                                    (dir.path() / "proc").string(), none);
        SetPhysicalMemorySource(std::move(w.read), std::move(w.origin));
        ::testing::internal::CaptureStderr();
        InizializeLptAddr();
        ::testing::internal::GetCapturedStderr();
    }
    static std::string Hint() {
        return fake_panels::Text(kSelectionPanel, SELECT_HINT, ATTR_TEXT);
    }
    static void Choose(int index) {
        fake_panels::Set(kSelectionPanel, SELECT_PORT, index);
        Selected(kSelectionPanel, SELECT_PORT, EVENT_VAL_CHANGED, nullptr, 0, 0);
    }

    TempDir dir;
    pinwork_test::FakeKernel kernel;
};

// One PCIe card at D010h, which no BIOS word records: LPT1 is that port and can be chosen.
TEST_F(RealPortDiscovery, ACardTheKernelListsFillsLpt1AndCanBeChosen) {
    AddPort(0, 0xD010);
    Discover();
    EXPECT_EQ(App.LptAddrTable[0], 0xD010);
    EXPECT_EQ(App.LptAddrTable[1], 0);
    EXPECT_EQ(std::get<int>(fake_panels::Get(kSelectionPanel, SELECT_LPT1_ADDR)), 0xD010);
    EXPECT_EQ(fake_panels::Attribute(kSelectionPanel, SELECT_LPT1_ADDR, ATTR_DIMMED), -1);
    EXPECT_EQ(fake_panels::Attribute(kSelectionPanel, SELECT_LPT2_ADDR, ATTR_DIMMED), 1);
    const std::string hint = Hint();
    EXPECT_EQ(hint.rfind("The BIOS data area cannot be read (cannot open ", 0), 0u) << hint;
    EXPECT_NE(hint.find("LPT1 (D010h, /dev/parport0) is from the kernel's port list."),
              std::string::npos) << hint;

    // LPT2 has none: the pop-up keeps its words and adds why and what to do.
    Choose(1);
    const std::string popup = fake_panels::LastPopup();
    EXPECT_EQ(popup.rfind("Configuration error: Selected port doesn't exist\n\nThe BIOS data "
                          "area cannot be read (",
                          0),
              0u) << popup;
    EXPECT_NE(popup.find("and the kernel lists no other port.\n"), std::string::npos) << popup;
    EXPECT_NE(popup.find("--lpt2 ADDRESS or --lpt2 /dev/parportN"), std::string::npos) << popup;
    EXPECT_EQ(fake_panels::Attribute(kOperatorPanel, OPERATOR_TIMER, ATTR_ENABLED), -1);

    Choose(0);
    EXPECT_EQ(App.LptBase, 0xD010);
    EXPECT_EQ(App.LptNumber, 1);
    EXPECT_EQ(OpenPortBase(), 0xD010);
    EXPECT_EQ(fake_panels::Attribute(kOperatorPanel, OPERATOR_TIMER, ATTR_ENABLED), 1);
    EXPECT_EQ(kernel.log.front(), "open parport0");
}

// The kernel numbers the ports as it finds them; LPT1 is the BIOS's first, 3BCh.
TEST_F(RealPortDiscovery, LegacyPortsTakeTheBiosOrderNotTheKernels) {
    AddPort(0, 0x378);
    AddPort(1, 0x3BC);
    Discover();
    EXPECT_EQ(App.LptAddrTable[0], 0x3BC);
    EXPECT_EQ(App.LptAddrTable[1], 0x378);
    EXPECT_EQ(App.LptAddrTable[2], 0xD000);
    EXPECT_EQ(std::get<int>(fake_panels::Get(kSelectionPanel, SELECT_LPT1_ADDR)), 0x3BC);
    EXPECT_EQ(std::get<int>(fake_panels::Get(kSelectionPanel, SELECT_LPT2_ADDR)), 0x378);
}

TEST_F(RealPortDiscovery, WithNoDriverThePanelAndThePopupGiveTheModprobeLine) {
    Discover();  // no proc tree at all
    EXPECT_EQ(App.LptAddrTable[0], 0);
    EXPECT_EQ(fake_panels::Attribute(kSelectionPanel, SELECT_LPT1_ADDR, ATTR_DIMMED), 1);
    EXPECT_NE(Hint().find("No parallel-port driver is loaded: sudo modprobe parport_pc ppdev"),
              std::string::npos) << Hint();
    EXPECT_NE(Hint().find("A dimmed address is a port with no address found."),
              std::string::npos) << Hint();
    Choose(0);
    const std::string popup = fake_panels::LastPopup();
    for (const char* part : {"Configuration error: Selected port doesn't exist\n\n",
                             "no parallel-port driver is loaded", "sudo modprobe parport_pc ppdev",
                             "group lp"}) {
        EXPECT_NE(popup.find(part), std::string::npos) << part << "\n" << popup;
    }
    EXPECT_EQ(App.LptBase, 0);
}

// A plain memory image (the bench's) says nothing of where its words came from: the hint and
// the pop-up stay as the panel file and the program have them.
TEST_F(RealPortDiscovery, ThePlainBenchWordsLeaveTheHintAndThePopupAsTheyAre) {
    SetPhysicalMemorySource([](std::uint32_t address, void* dest, std::size_t count, std::string*) {
        auto* out = static_cast<unsigned char*>(dest);
        for (std::size_t i = 0; i < count; ++i) out[i] = address + i == 0x408 ? 0x78 : (address + i == 0x409 ? 0x03 : 0);
        return true;
    });
    InizializeLptAddr();
    EXPECT_EQ(App.LptAddrTable[0], 0x378);
    EXPECT_EQ(Hint(), "");
    Choose(1);
    EXPECT_EQ(fake_panels::LastPopup(), "Configuration error: Selected port doesn't exist");
    Choose(3);
    EXPECT_EQ(fake_panels::LastPopup(), "Configuration error: Selected port doesn't exist");
}

}  // namespace
