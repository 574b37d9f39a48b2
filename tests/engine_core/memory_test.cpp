#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdio>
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
