#include "platform/memory.h"
#include "platform/start/engine_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
class PhysicalMemory : public ::testing::Test {
protected:
    void TearDown() override { SetPhysicalMemorySource(DevMemSource()); }
};
}  // namespace

// A made-up memory image stands in for /dev/mem: the reader seeks to the physical address.
TEST_F(PhysicalMemory, ReadsTheBiosWordsFromAMemoryDeviceFile) {
    const std::string path = ::testing::TempDir() + "pinwork_fake_mem";
    {
        std::string image(0x500, '\0');
        image[0x408] = '\xBC';
        image[0x409] = '\x03';
        std::ofstream(path, std::ios::binary) << image;
    }
    SetPhysicalMemorySource(DevMemSource(path));
    unsigned char word[2] = {0xEE, 0xEE};
    EXPECT_EQ(ReadFromPhysicalMemory(0x408, word, 2), 1);
    EXPECT_EQ(word[0], 0xBC);
    EXPECT_EQ(word[1], 0x03);
    std::remove(path.c_str());
}

TEST_F(PhysicalMemory, AnUnreadableSourceGivesZerosAndSaysWhyOnce) {
    SetPhysicalMemorySource(DevMemSource("/nonexistent/pinwork/mem"));
    unsigned char word[2] = {0xEE, 0xEE};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadFromPhysicalMemory(0x408, word, 2), 0);
    EXPECT_EQ(ReadFromPhysicalMemory(0x40A, word, 2), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(word[0], 0);
    EXPECT_EQ(word[1], 0);
    EXPECT_NE(err.find("/nonexistent/pinwork/mem"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line, once: " << err;
}

// Without read access to /dev/mem the BIOS words come from the kernel's port list, in the
// BIOS's probing order: a machine with ports at 278h and 378h has LPT1 = 378h, LPT2 = 278h.
TEST_F(PhysicalMemory, BiosWordsFallBackToTheKernelsPortListInProbingOrder) {
    const std::string root = ::testing::TempDir() + "pinwork_fake_parport";
    std::filesystem::remove_all(root);
    const struct {
        const char* dir;
        const char* base;
    } ports[] = {{"parport0", "632\t0\n"}, {"parport1", "888\t0\n"}, {"parport2", "53248\t0\n"}};
    for (const auto& p : ports) {
        std::filesystem::create_directories(root + "/" + p.dir);
        std::ofstream(root + "/" + p.dir + "/base-addr") << p.base;
    }
    SetPhysicalMemorySource(
        BiosWordsWithKernelFallback(DevMemSource("/nonexistent/pinwork/mem"), root));
    unsigned char words[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadFromPhysicalMemory(0x408, words, 4), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(words[0] | words[1] << 8, 0x378);
    EXPECT_EQ(words[2] | words[3] << 8, 0x278);
    EXPECT_NE(err.find("kernel's parallel-port list"), std::string::npos) << err;

    // Outside the port words, and with no kernel list, the read still fails.
    EXPECT_EQ(ReadFromPhysicalMemory(0x400, words, 2), 0);
    SetPhysicalMemorySource(BiosWordsWithKernelFallback(DevMemSource("/nonexistent/pinwork/mem"),
                                                        root + "/none"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ReadFromPhysicalMemory(0x408, words, 2), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(words[0], 0);
    std::filesystem::remove_all(root);
}
