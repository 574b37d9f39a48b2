// LPT1 and LPT2 off the bench: the BIOS words, the kernel's port list in their place where
// the BIOS area records none or cannot be read, and the ports named at start (--lpt1,
// --lpt2). Against a made-up /proc/sys/dev/parport tree and a memory device file that does
// not exist or is a small image in a temporary directory.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/io/kernel_ports.h"
#include "platform/memory.h"
#include "platform/start/engine_options.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Numbers the ports from 0 in the order given: {0x378, 0xD010} gives parport0 at 378h and parport1
// at D010h.
std::vector<KernelPort> Kernel(std::vector<std::uint16_t> bases) {
    std::vector<KernelPort> ports;
    for (std::size_t i = 0; i < bases.size(); ++i) {
        ports.push_back({static_cast<int>(i), bases[i], "PCSPP"});
    }
    return ports;
}

// The driver counts as loaded even when `kernel` is empty; a test for no driver clears the flag
// itself. The fault text is quoted word for word in the summary.
LptWordsInput Unreadable(std::vector<std::uint16_t> kernel) {
    LptWordsInput in;
    in.biosRead = false;
    in.biosFault = "cannot open /dev/mem: Permission denied";
    in.driver = true;
    in.kernel = Kernel(std::move(kernel));
    return in;
}

// A word of 0 means that the BIOS area was read but records no port there.
LptWordsInput Readable(std::uint16_t lpt1, std::uint16_t lpt2, std::vector<std::uint16_t> kernel) {
    LptWordsInput in;
    in.biosRead = true;
    in.bios[0] = lpt1;
    in.bios[1] = lpt2;
    in.driver = true;
    in.kernel = Kernel(std::move(kernel));
    return in;
}

// In `word` and `source`, index 0 is LPT1 and index 1 is LPT2.
struct PlanCase {
    const char* label;
    LptWordsInput in;
    std::uint16_t word[2];
    LptSource source[2];
};

// Short names that keep each plan on one line. B also stands for a recorded 0 that nothing fills,
// whereas N is an empty entry of an area that could not be read.
const LptSource B = LptSource::kBios, K = LptSource::kKernel, N = LptSource::kNone,
                O = LptSource::kOption;

// Kernel ports are listed by number; the BIOS order is 3BCh, 378h, 278h, then the rest.
const PlanCase kPlans[] = {
    {"UnreadableLegacyInBiosOrder", Unreadable({0x378, 0x3BC}), {0x3BC, 0x378}, {K, K}},
    {"UnreadableThreeLegacy", Unreadable({0x278, 0x378, 0x3BC}), {0x3BC, 0x378}, {K, K}},
    {"UnreadableLegacyBeforeCards", Unreadable({0xE800, 0x278}), {0x278, 0xE800}, {K, K}},
    {"UnreadableCardsInKernelOrder", Unreadable({0xE000, 0xD010}), {0xE000, 0xD010}, {K, K}},
    {"UnreadableOneCard", Unreadable({0xD010}), {0xD010, 0}, {K, N}},
    {"UnreadableLpt3sAddressIsNoLpt1", Unreadable({0xD000}), {0, 0}, {N, N}},
    {"UnreadableNoKernelPort", Unreadable({}), {0, 0}, {N, N}},
    {"ReadableBothRecorded", Readable(0x378, 0x278, {0xD010}), {0x378, 0x278}, {B, B}},
    {"ReadableZeroKeptWhenTheKernelHasNothingElse", Readable(0x378, 0, {0x378}), {0x378, 0}, {B, B}},
    {"ReadableZeroFilledByACard", Readable(0x378, 0, {0x378, 0xD010}), {0x378, 0xD010}, {B, K}},
    {"ReadableNothingRecorded", Readable(0, 0, {0xD010}), {0xD010, 0}, {K, B}},
    {"ReadableLpt1ZeroSkipsLpt2sPort", Readable(0, 0x378, {0x378, 0x278}), {0x278, 0x378}, {K, B}},
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.label; }

class LptPlan : public ::testing::TestWithParam<PlanCase> {};

// The table holds the rules for filling entries. From E800h and 278h, LPT1 gets 278h, as the old
// addresses go before cards. With LPT2 recorded at 378h and the kernel listing 378h and 278h, an
// empty LPT1 gets 278h, because one port is not given out twice. D000h as the kernel's sole port
// fills neither entry.
TEST_P(LptPlan, WordsAndSources) {
    const PlanCase& c = GetParam();
    const LptWordsOrigin o = PlanLptWords(c.in);
    EXPECT_TRUE(o.known);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("LPT" + std::to_string(i + 1));
        EXPECT_EQ(o.word[i], c.word[i]);
        EXPECT_EQ(o.source[i], c.source[i]);
        // A reason is there exactly when the word is 0: an empty entry must be explained, and a
        // filled one must not carry a reason.
        EXPECT_EQ(o.missing[i].empty(), o.word[i] != 0) << o.missing[i];
    }
    EXPECT_EQ(o.biosRead, c.in.biosRead);
}

// The label becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, LptPlan, ::testing::ValuesIn(kPlans),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(LptPlanText, TheSummaryAndThePopupSayWhyAndWhatToDo) {
    // The area closed and a card listed: the panel says both, with the device.
    LptWordsOrigin o = PlanLptWords(Unreadable({0xD010}));
    EXPECT_EQ(o.summary, "The BIOS data area cannot be read (cannot open /dev/mem: Permission "
                         "denied). LPT1 (D010h, /dev/parport0) is from the kernel's port list.");
    EXPECT_EQ(o.device[0], "/dev/parport0");
    // LPT1 has taken the one listed port, so the reason for LPT2 says that no other is left and
    // which option names one.
    EXPECT_NE(o.missing[1].find("the kernel lists no other port"), std::string::npos);
    EXPECT_NE(o.missing[1].find("--lpt2 ADDRESS or --lpt2 /dev/parportN"), std::string::npos)
        << o.missing[1];

    // Neither the area nor a driver: the modprobe line and group lp.
    LptWordsInput none = Unreadable({});
    // No driver and a driver without ports both give an empty list, and only this flag tells them
    // apart. The texts differ: here the advice is to load the driver, in the last case below that
    // it has found no port.
    none.driver = false;
    o = PlanLptWords(none);
    EXPECT_NE(o.summary.find("No parallel-port driver is loaded: sudo modprobe parport_pc ppdev"),
              std::string::npos) << o.summary;
    for (const std::string& why : o.missing) {
        EXPECT_EQ(why.rfind("The BIOS data area cannot be read (cannot open /dev/mem: "
                            "Permission denied), and no parallel-port driver is loaded.\n",
                            0),
                  0u) << why;
        EXPECT_NE(why.find("sudo modprobe parport_pc ppdev"), std::string::npos);
        EXPECT_NE(why.find("sudo usermod -aG lp $USER"), std::string::npos);
    }

    // A readable area that records 0, and nothing to fill it: the BIOS's own record.
    o = PlanLptWords(Readable(0x378, 0, {0x378}));
    // The kernel's one port is LPT1's already, so the 0 for LPT2 stays as the BIOS recorded it and
    // the summary names the BIOS area alone.
    EXPECT_EQ(o.summary, "Addresses read from the BIOS data area.");
    // rfind with position 0 returns 0 when the text begins with the pattern, so this compares the
    // first line and leaves the advice after it open.
    EXPECT_EQ(o.missing[1].rfind("The BIOS data area records no address for LPT2, and the "
                                 "kernel lists no other port.\n", 0),
              0u) << o.missing[1];

    // The driver loaded but it found no port.
    o = PlanLptWords(Unreadable({}));
    EXPECT_NE(o.summary.find("The kernel's driver has found no port."), std::string::npos);
}

TEST(LptPlanNamed, ANamedPortWinsAndIsNeverTakenTwice) {
    LptWordsInput in = Readable(0x378, 0x278, {0x378, 0xD010});
    ASSERT_TRUE(ParseNamedPort("0xD010", &in.named[0]));
    // The named address replaces the recorded 378h for LPT1 and leaves LPT2 at its BIOS word.
    // D010h is second in the kernel's list, which is why the device is parport1.
    LptWordsOrigin o = PlanLptWords(in);
    EXPECT_EQ(o.word[0], 0xD010);
    EXPECT_EQ(o.source[0], O);
    EXPECT_EQ(o.device[0], "/dev/parport1");
    EXPECT_EQ(o.word[1], 0x278);
    EXPECT_NE(o.summary.find("LPT1 is named on the command line (--lpt1 0xD010)."),
              std::string::npos) << o.summary;

    // LPT2 named as a device file; LPT1, unreadable, takes the kernel's other port.
    in = Unreadable({0x378, 0xD010});
    ASSERT_TRUE(ParseNamedPort("/dev/parport0", &in.named[1]));
    o = PlanLptWords(in);
    EXPECT_EQ(o.word[1], 0x378);
    EXPECT_EQ(o.source[1], O);
    // By BIOS order 378h would go to LPT1, but LPT2 has it by name, so LPT1 gets D010h.
    EXPECT_EQ(o.word[0], 0xD010);
    EXPECT_EQ(o.source[0], K);

    // A device the kernel lacks: the entry stays 0 and is not filled; the reason names it.
    in = Unreadable({0x378});
    ASSERT_TRUE(ParseNamedPort("/dev/parport4", &in.named[0]));
    o = PlanLptWords(in);
    EXPECT_EQ(o.word[0], 0);
    // The source still says that the entry was named, although no port came of it. That is why
    // LPT2, and not LPT1, gets 378h.
    EXPECT_EQ(o.source[0], O);
    EXPECT_EQ(o.word[1], 0x378) << "LPT2 still takes the kernel's port";
    EXPECT_EQ(o.missing[0], "--lpt1 /dev/parport4: the kernel has no such port; it has "
                            "/dev/parport0 (378h).\nName one of those, or the port's address.");
}

TEST(LptPlanNamed, WhatTheOptionTakes) {
    // An address may be hexadecimal, with 0x in front or h behind, or decimal: 888 is 378h. FFFDh
    // is the highest base, since its control register two further on is FFFFh, the last port.
    const std::pair<const char*, int> good[] = {
        {"0xD010", 0xD010}, {"D010h", 0xD010}, {"888", 0x378}, {"0xFFFD", 0xFFFD}, {"1", 1}};
    for (const auto& [text, address] : good) {
        NamedPort p;
        EXPECT_TRUE(ParseNamedPort(text, &p)) << text;
        EXPECT_EQ(p.address, address) << text;
        // -1 marks a port given by address; one given as a device file has its number here and the
        // address 0 instead.
        EXPECT_EQ(p.device, -1);
        EXPECT_TRUE(p.given);
    }
    NamedPort dev;
    ASSERT_TRUE(ParseNamedPort("/dev/parport12", &dev));
    EXPECT_EQ(dev.device, 12);
    EXPECT_EQ(dev.address, 0);
    // 0 is no port, and FFFEh has no room for its control register.
    for (const char* text : {"0", "0xFFFE", "0x10000", "", "-1", "0b1010", "/dev/parport",
                             "/dev/parport1/../mem", "/dev/lp0", "LPT1"}) {
        // After the device prefix nothing but a number is taken, so the path that goes on behind
        // "parport1" is refused as well as the one with no number.
        NamedPort p;
        EXPECT_FALSE(ParseNamedPort(text, &p)) << text;
    }
}

// The source as the engine installs it, read through ReadFromPhysicalMemory.
class KernelBacked : public ::testing::Test {
protected:
    // The source stays installed after a test, so the default is put back; otherwise later reads
    // would go to paths in a directory that is gone.
    void TearDown() override { SetPhysicalMemorySource(DevMemSource()); }
    // `base` is the text of the base-addr file, with the address in decimal: "888\t0\n" is a port
    // at 378h.
    void AddPort(int number, const std::string& base) {
        const fs::path p = dir.path() / "proc" / ("parport" + std::to_string(number));
        fs::create_directories(p);
        std::ofstream(p / "base-addr") << base;
    }
    // A `mem` path that does not exist makes the area unreadable. `named` must point to two
    // entries, LPT1 first. The reader and its origin are installed together, so
    // PhysicalMemoryLptOrigin reports on the same source the words come from.
    void Install(const std::string& mem, const NamedPort named[2]) {
        KernelBackedWords w = KernelBackedBiosWords(DevMemSource(mem), (dir.path() / "proc").string(), named);
        SetPhysicalMemorySource(std::move(w.read), std::move(w.origin));
    }
    static std::uint16_t Word(std::uint32_t address) {
        // Prefilled with EEh, so a read that reports success without storing anything shows up as
        // EEEEh. The word is little-endian: 78h followed by 03h is 378h. The check is an EXPECT
        // because an ASSERT cannot stand in a function that returns a value.
        unsigned char w[2] = {0xEE, 0xEE};
        EXPECT_EQ(ReadFromPhysicalMemory(address, w, 2), 1);
        return static_cast<std::uint16_t>(w[0] | w[1] << 8);
    }
    TempDir dir;
    NamedPort none_[2];
};

TEST_F(KernelBacked, AClosedAreaGivesTheKernelsPortsAndSaysSoOnce) {
    AddPort(0, "888\t0\n");
    AddPort(1, "956\t0\n");
    Install((dir.path() / "no-mem").string(), none_);
    ::testing::internal::CaptureStderr();
    // 956 is 3BCh and 888 is 378h. The kernel numbers 378h first, but in BIOS order LPT1 gets
    // 3BCh, which leaves parport0 for LPT2.
    EXPECT_EQ(Word(0x408), 0x3BC);
    EXPECT_EQ(Word(0x40A), 0x378);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The first line break is also the last character, so the two reads together wrote one line.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_NE(err.find("taken from the kernel's parallel-port list"), std::string::npos);
    const LptWordsOrigin o = PhysicalMemoryLptOrigin();
    EXPECT_FALSE(o.biosRead);
    EXPECT_NE(o.biosFault.find("no-mem"), std::string::npos) << o.biosFault;
    EXPECT_EQ(o.source[0], LptSource::kKernel);
    EXPECT_EQ(o.device[1], "/dev/parport0");
}

TEST_F(KernelBacked, AReadableAreaKeepsItsWordsAndACardFillsAZero) {
    const std::string mem = (dir.path() / "mem").string();
    // The image ends at 40Fh, just past the port words, which start at 408h with two bytes each.
    // LPT2's word at 40Ah stays 0 and is filled by the card at 53264, which is D010h.
    std::string image(0x410, '\0');
    image[0x408] = '\x78';
    image[0x409] = '\x03';
    image[0x40C] = '\x34';  // LPT3's word, which the program ignores, is passed as it is
    image[0x40D] = '\x12';
    std::ofstream(mem, std::ios::binary) << image;
    AddPort(0, "888\t0\n");
    AddPort(1, "53264\t0\n");
    Install(mem, none_);
    EXPECT_EQ(Word(0x408), 0x378);
    EXPECT_EQ(Word(0x40A), 0xD010);
    EXPECT_EQ(Word(0x40C), 0x1234);
    const LptWordsOrigin o = PhysicalMemoryLptOrigin();
    EXPECT_TRUE(o.biosRead);
    EXPECT_EQ(o.source[0], LptSource::kBios);
    EXPECT_EQ(o.source[1], LptSource::kKernel);
}

TEST_F(KernelBacked, WithNeitherTheAreaNorADriverTheReadFails) {
    Install((dir.path() / "no-mem").string(), none_);  // no proc tree: no driver
    unsigned char w[2] = {0xEE, 0xEE};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadFromPhysicalMemory(0x408, w, 2), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // A failed read must not leave the caller's old bytes: the first EEh has become 0.
    EXPECT_EQ(w[0], 0);
    EXPECT_NE(err.find("the kernel's parallel-port list is not there either"), std::string::npos)
        << err;
    const LptWordsOrigin o = PhysicalMemoryLptOrigin();
    EXPECT_FALSE(o.kernelDriver);
    EXPECT_EQ(o.source[0], LptSource::kNone);

    // A port named at start is reachable all the same.
    NamedPort named[2];
    ASSERT_TRUE(ParseNamedPort("0xD010", &named[0]));
    Install((dir.path() / "no-mem").string(), named);
    // One named port is enough for the read to succeed without the area and without a driver. LPT2
    // then reads as 0, an empty entry, and not as a failure.
    EXPECT_EQ(Word(0x408), 0xD010);
    EXPECT_EQ(Word(0x40A), 0);
}

}  // namespace

namespace {

TEST(LptOptions, AnAddressOrADeviceFile) {
    // The value may be the next argument or follow an equals sign; both forms are used here.
    ParsedOptions p = ParseEngineOptions({"--lpt1", "0xD010", "--lpt2=/dev/parport1"}, false);
    ASSERT_EQ(p.error, "");
    EXPECT_TRUE(p.options.lpt[0].given);
    EXPECT_EQ(p.options.lpt[0].address, 0xD010);
    EXPECT_EQ(p.options.lpt[1].device, 1);
    EXPECT_EQ(p.options.lpt[1].text, "/dev/parport1");

    p = ParseEngineOptions({"--lpt1", "0"}, false);
    EXPECT_EQ(p.error, "--lpt1: '0' is no port (an address such as 0xD010 or D010h, or "
                       "/dev/parportN)");
    // The option is the last argument, so there is nothing left to take as its value.
    p = ParseEngineOptions({"--lpt2"}, false);
    EXPECT_EQ(p.error, "option --lpt2 needs a value");
}

}  // namespace
