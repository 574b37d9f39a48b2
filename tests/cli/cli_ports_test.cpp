// `ports` and --port /dev/parportN against a fake of the kernel's port list (a made-up
// /proc/sys/dev/parport tree in a temporary directory) and the bench's BIOS words. Nothing
// here reads the machine's own /proc port list or its physical memory.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/state.h"
#include "backends/temp_dir.h"
#include "bench/bench_backend.h"
#include "cli/args.h"
#include "cli/commands.h"
#include "cli/ports.h"
#include "platform/io.h"
#include "platform/start/engine_options.h"

namespace {

namespace fs = std::filesystem;

// The BIOS has LPT1 at 378h and LPT2 at 3BCh; the kernel has 278h (parport0), 378h
// (parport1) and a card at E800h (parport2), but nothing at 3BCh or at LPT3's D000h.
class KernelPorts : public ::testing::Test {
protected:
    // Builds the port tree first, then selects the bench and points the port list at the tree, so
    // a test body can call GatherPorts or ChoosePort at once.
    void SetUp() override {
        // base-addr holds decimal numbers parted by a tab. The first is the base address: 632 is
        // 278h, 888 is 378h and 59392 is E800h. The second shows up in none of the expected
        // reports.
        AddPort(0, "632\t0\n", "PCSPP,TRISTATE\n");
        AddPort(1, "888\t1912\n", "PCSPP,TRISTATE,COMPAT,EPP,ECP\n");
        // The modes text has no newline here, unlike the other two, so both endings are read.
        AddPort(2, "59392\t0\n", "PCSPP");
        // A directory beside the ports that is not a port itself; the expected reports list only
        // parport0 to parport2.
        fs::create_directories(proc() / "default");
        auto bench = std::make_shared<bench::BenchSettings>();
        bench->options.lpt1 = 0x378;
        bench->options.lpt2 = 0x3BC;
        EngineOptions o;
        o.backend = PortBackendKind::kPlugin;
        o.plugin = "--bench";
        o.pluginSettings = bench;
        std::string why;
        ASSERT_TRUE(ApplyEngineOptions(o, &why)) << why;
        App = ApplicationState{};
        cli::SetKernelPortRoot(proc().string());
    }
    // The root is a process-wide setting and the tree belongs to this fixture, so the setting is
    // moved to a path that does not exist before the fixture goes.
    void TearDown() override {
        ClosePort();
        cli::SetKernelPortRoot("/nonexistent");
    }
    // A level below the temporary directory, which lets tests name a sibling, "nothing", as a tree
    // that was never made.
    fs::path proc() const { return dir.path() / "proc"; }
    // Writes both texts exactly as given, line ends included. Each ofstream is a temporary that
    // closes at the end of its statement, so the files are complete on return.
    void AddPort(int number, const std::string& baseAddr, const std::string& modes) {
        const fs::path p = proc() / ("parport" + std::to_string(number));
        fs::create_directories(p);
        std::ofstream(p / "base-addr") << baseAddr;
        std::ofstream(p / "modes") << modes;
    }
    static std::string Print(cli::OutputFormat format, const cli::PortsReport& report) {
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        cli::PrintPortsReport(out, format, report);
        // open_memstream sets buffer and size for good only at a flush or close, so the stream is
        // closed before they are read. The buffer is then the caller's to free, once the text is
        // copied.
        std::fclose(out);
        std::string text(buffer, size);
        std::free(buffer);
        return text;
    }

    TempDir dir;
};

// Entries are paired by address, not by number: LPT1 at 378h goes with parport1, although parport0
// exists.
TEST_F(KernelPorts, TextSaysForEachBiosEntryWhetherTheKernelHasAPortThere) {
    EXPECT_EQ(Print(cli::OutputFormat::kText, cli::GatherPorts(true)),
              "LPT1  378h (888)  bench  kernel port /dev/parport1\n"
              "LPT2  3BCh (956)  bench  no kernel port at this address\n"
              "LPT3  D000h (53248)  fixed  no kernel port at this address\n"
              "Kernel ports (" + proc().string() + "):\n"
              "/dev/parport0 278h (632)  PCSPP,TRISTATE\n"
              "/dev/parport1 378h (888)  PCSPP,TRISTATE,COMPAT,EPP,ECP\n"
              "/dev/parport2 E800h (59392)  PCSPP\n");
}

// The kernel's port at 888 appears only in LPT1's row; 632 and 59392, which match no BIOS entry,
// get rows with an empty port name. Commas between modes become spaces, so a row keeps its six
// fields.
TEST_F(KernelPorts, CsvIsOneTableWithTheKernelsOtherPortsAfterTheBiosEntries) {
    EXPECT_EQ(Print(cli::OutputFormat::kCsv, cli::GatherPorts(true)),
              "port,address,source,bios_readable,kernel_device,modes\n"
              "LPT1,888,bench,1,/dev/parport1,PCSPP TRISTATE COMPAT EPP ECP\n"
              "LPT2,956,bench,1,,\n"
              "LPT3,53248,fixed,1,,\n"
              ",632,kernel,,/dev/parport0,PCSPP TRISTATE\n"
              ",59392,kernel,,/dev/parport2,PCSPP\n");
}

// Looks for whole objects inside the output, so their order and the text around them are left
// open. An entry without a kernel port has null, not an empty string.
TEST_F(KernelPorts, JsonNamesTheKernelDeviceOfEachEntry) {
    const std::string json = Print(cli::OutputFormat::kJson, cli::GatherPorts(true));
    for (const char* part :
         {"{\"port\":\"LPT1\",\"address\":888,\"recorded\":true,\"source\":\"bench\",\"kernel_device\":\"/dev/parport1\"}",
          "{\"port\":\"LPT3\",\"address\":53248,\"recorded\":true,\"source\":\"fixed\",\"kernel_device\":null}",
          "{\"device\":\"/dev/parport2\",\"address\":59392,\"modes\":\"PCSPP\"}"}) {
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    }
}

// A missing tree must read differently from a tree without a matching port: the text says that no
// driver is loaded and how to load it, and JSON gives null for the whole list.
TEST_F(KernelPorts, WithoutTheDriverEveryBiosEntryLacksAKernelPort) {
    cli::SetKernelPortRoot((dir.path() / "nothing").string());
    const std::string text = Print(cli::OutputFormat::kText, cli::GatherPorts(true));
    EXPECT_NE(text.find("LPT3  D000h (53248)  fixed  (kernel: no parport driver loaded)\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("sudo modprobe parport_pc ppdev"), std::string::npos) << text;
    EXPECT_NE(Print(cli::OutputFormat::kJson, cli::GatherPorts(true)).find("\"kernel_ports\":null"),
              std::string::npos);
}

// The number in the name leads to that port's base-addr: parport0 gives 632, which is 278h, hence
// 279h and 27Ah. No BIOS entry has this address, and LptNumber stays 0.
TEST_F(KernelPorts, ADeviceFileChoosesThePortAtTheKernelsBaseAddress) {
    cli::PortChoice choice;
    ASSERT_TRUE(cli::ParsePortChoice("/dev/parport0", &choice));
    std::string error;
    ASSERT_TRUE(cli::ChoosePort(choice, &error)) << error;
    EXPECT_EQ(App.LptBase, 0x278);
    EXPECT_EQ(App.StatusPort, 0x279);
    EXPECT_EQ(App.ControlPort, 0x27A);
    EXPECT_EQ(App.LptNumber, 0);
    EXPECT_EQ(OpenPortBase(), 0x278);
}

TEST_F(KernelPorts, ADeviceTheKernelLacksIsRefusedWithTheOnesItHas) {
    // Makes the final OpenPortBase() check speak for this refusal alone, not for a port opened
    // earlier.
    ClosePort();
    cli::PortChoice choice;
    ASSERT_TRUE(cli::ParsePortChoice("/dev/parport7", &choice));
    std::string error;
    EXPECT_FALSE(cli::ChoosePort(choice, &error));
    EXPECT_EQ(error, "/dev/parport7: the kernel has no such port; it has /dev/parport0, "
                     "/dev/parport1, /dev/parport2 ('pinwork-cli ports' lists them)");
    EXPECT_EQ(OpenPortBase(), 0);

    // The same choice with no tree at all: there are no ports to name, so the error tells how to
    // load the driver.
    cli::SetKernelPortRoot((dir.path() / "nothing").string());
    EXPECT_FALSE(cli::ChoosePort(choice, &error));
    EXPECT_NE(error.find("sudo modprobe parport_pc ppdev"), std::string::npos) << error;
}

// Parsing checks only the form of the name, so no fixture is needed and /dev/parport999 passes
// without such a port.
TEST(CliArgs, DeviceFileSyntax) {
    const std::pair<const char*, int> good[] = {
        {"/dev/parport0", 0}, {"/dev/parport12", 12}, {"/dev/parport999", 999}};
    for (const auto& [text, number] : good) {
        cli::PortChoice p;
        EXPECT_TRUE(cli::ParsePortChoice(text, &p)) << text;
        // Device 0 is a real choice, so a zero here cannot be taken to mean that no device was
        // given.
        EXPECT_EQ(p.device, number) << text;
        EXPECT_EQ(p.lptNumber, 0) << text;
    }
    // Near misses: no digits, a fourth digit, a sign, another directory or device name, and text
    // after the number. The whole string has to match, or "/dev/parport0/../mem" would pass as
    // port 0.
    for (const char* text : {"/dev/parport", "/dev/parportx", "/dev/parport1000",
                             "/dev/parport0/../mem", "/dev/parport-1", "/dev/lp0",
                             "/dev/port", "/tmp/parport0", "dev/parport0"}) {
        cli::PortChoice p;
        EXPECT_FALSE(cli::ParsePortChoice(text, &p)) << text;
    }
}

}  // namespace
