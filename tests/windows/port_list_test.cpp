// The Plug and Play port list turned into the BIOS words of LPT1..LPT3.
#include "platform/io/port_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks step by step how a Plug and Play port list becomes three 16-bit words: a name gives an
// LPT number, address ranges give a base, the two together fill the words, and a source serves
// those words as bytes from 0x408 on. The lists are written into the tests or supplied by small
// lambdas, so the results don't depend on the machine's own ports. When no LPT in the list has a
// usable range, the words become 378h, 278h and 0, and a note says so.
struct NameCase {
    const char* name;
    int number;
};

class PortName : public ::testing::TestWithParam<NameCase> {};

// Zero means "not an LPT name". Letter case is ignored, but the number must follow LPT directly,
// run to the end of the name and have no leading zero. LPT12 gives 12 although there are words for
// three ports only, so the caller has to drop numbers that are too high.
TEST_P(PortName, GivesTheLptNumberOrZero) {
    EXPECT_EQ(LptNumberOf(GetParam().name), GetParam().number) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, PortName,
    ::testing::Values(NameCase{"LPT1", 1}, NameCase{"LPT2", 2}, NameCase{"lpt3", 3},
                      NameCase{"Lpt12", 12}, NameCase{"LPT", 0}, NameCase{"LPT0", 0},
                      NameCase{"LPT01", 0}, NameCase{"LPT1:", 0}, NameCase{"COM1", 0},
                      NameCase{" LPT1", 0}, NameCase{"LPT1234", 0}, NameCase{"", 0}));

TEST(PortBase, IsTheLowestRangeThatHoldsTheThreeRegisters) {
    // An ECP port: the SPP registers at 378h, the extended ones 400h above.
    EXPECT_EQ(LptBaseOf({{0x778, 0x77F}, {0x378, 0x37F}}), std::optional<std::uint16_t>(0x378));
    // Both ends of a range are inclusive, so 3BC..3BE is just long enough for the three registers.
    EXPECT_EQ(LptBaseOf({{0x3BC, 0x3BE}}), std::optional<std::uint16_t>(0x3BC));
    // Too short for data, status and control; reversed; at 0; past the 16-bit space.
    EXPECT_EQ(LptBaseOf({{0x378, 0x379}}), std::nullopt);
    EXPECT_EQ(LptBaseOf({{0x37F, 0x378}}), std::nullopt);
    EXPECT_EQ(LptBaseOf({{0x0, 0x7}}), std::nullopt);
    // This one starts inside the 16-bit space, but its control register, at base + 2, would be at
    // 0x10000.
    EXPECT_EQ(LptBaseOf({{0xFFFE, 0x10005}}), std::nullopt);
    EXPECT_EQ(LptBaseOf({{0x10000, 0x10007}}), std::nullopt);
    EXPECT_EQ(LptBaseOf({}), std::nullopt);
    // A short range does not hide a good one.
    EXPECT_EQ(LptBaseOf({{0x100, 0x100}, {0xD000, 0xD007}}), std::optional<std::uint16_t>(0xD000));
}

TEST(PortWords, EachLptGoesToItsOwnWordWhateverTheListOrder) {
    const std::vector<ListedPort> list = {
        {"COM1", {{0x3F8, 0x3FF}}},
        {"LPT2", {{0xD010, 0xD017}}},
        {"LPT1", {{0x778, 0x77A}, {0x378, 0x37F}}},
        {"LPT4", {{0xE000, 0xE007}}},
    };
    // LPT4 has a usable range but no word to go to, and it must not disturb the other three. LPT1
    // takes 0x378, the lower of its two ranges, although it is listed second.
    const LptWords words = LptWordsFromList(list, true, "");
    EXPECT_EQ(words.word[0], 0x378);
    EXPECT_EQ(words.word[1], 0xD010);
    EXPECT_EQ(words.word[2], 0);
    EXPECT_EQ(words.note, "");
}

TEST(PortWords, AnLptWithoutUsableRangeIsMissingAndTheFirstOfTwoNamesWins) {
    const std::vector<ListedPort> list = {
        {"LPT1", {{0x278, 0x27F}}},
        {"LPT1", {{0x378, 0x37F}}},
        {"LPT2", {}},
    };
    const LptWords words = LptWordsFromList(list, true, "");
    // The second LPT1 doesn't overwrite the first. One usable LPT also keeps the fallback away, so
    // LPT2 stays 0 instead of getting 278h.
    EXPECT_EQ(words.word[0], 0x278);
    EXPECT_EQ(words.word[1], 0);
    EXPECT_EQ(words.note, "");
}

struct FallbackCase {
    const char* what;
    std::vector<ListedPort> list;
    bool listRead;
    const char* mentions;
};

class PortWordsFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(PortWordsFallback, TakesTheConventionalAddressesAndSaysSo) {
    const FallbackCase& c = GetParam();
    // The error text is passed in each case, but only the unreadable list expects to find it in
    // the note.
    const LptWords words = LptWordsFromList(c.list, c.listRead, "access denied");
    EXPECT_EQ(words.word[0], 0x378) << c.what;
    EXPECT_EQ(words.word[1], 0x278) << c.what;
    EXPECT_EQ(words.word[2], 0) << c.what;
    EXPECT_NE(words.note.find(c.mentions), std::string::npos) << words.note;
    EXPECT_NE(words.note.find("378h and 278h"), std::string::npos) << words.note;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortWordsFallback,
    ::testing::Values(
        FallbackCase{"empty list", {}, true, "lists no parallel port"},
        FallbackCase{"serial ports only", {{"COM1", {{0x3F8, 0x3FF}}}}, true,
                     "lists no parallel port"},
        FallbackCase{"LPT without ranges", {{"LPT1", {}}}, true, "lists no parallel port"},
        FallbackCase{"unreadable", {}, false, "cannot read the Plug and Play port list: access denied"}));

TEST(PortWordsSource, AnswersTheBiosWordsReadingTheListOnceAndNotingOnce) {
    int listings = 0;
    const PhysicalMemorySource source = BiosWordsFromPortList(
        [&listings](std::vector<ListedPort>* ports, std::string*) {
            ++listings;
            ports->push_back({"LPT2", {{0x278, 0x27F}}});
            ports->push_back({"LPT1", {{0x3BC, 0x3BE}}});
            return true;
        });
    std::string why;
    std::uint8_t all[6] = {0};
    ASSERT_TRUE(source(0x408, all, 6, &why));
    // The words are stored low byte first: 0xBC, then 0x03, makes 0x3BC.
    EXPECT_EQ(all[0] | (all[1] << 8), 0x3BC);
    EXPECT_EQ(all[2] | (all[3] << 8), 0x278);
    // The filler makes a byte that the read leaves unwritten spoil the comparison. The second word
    // starts at 0x408 + 2 = 0x40A.
    std::uint8_t word[2] = {0xEE, 0xEE};
    ASSERT_TRUE(source(0x40A, word, 2, &why));
    EXPECT_EQ(word[0] | (word[1] << 8), 0x278);
    // Two reads have been served by now, so the words must be kept after the first listing.
    EXPECT_EQ(listings, 1);
}

TEST(PortWordsSource, TheFallbackNoteGoesToStderrOnceAndOtherAddressesFail) {
    const PhysicalMemorySource source = BiosWordsFromPortList(
        [](std::vector<ListedPort>*, std::string* why) {
            *why = "no setup API";
            return false;
        });
    std::uint8_t word[2] = {0, 0};
    std::string why;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(source(0x408, word, 2, &why));
    EXPECT_TRUE(source(0x40A, word, 2, &why));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(word[0] | (word[1] << 8), 0x278);
    EXPECT_NE(err.find("no setup API"), std::string::npos) << err;
    // The first and last positions differ as soon as the prefix occurs twice, which would mean
    // that the second read repeated the note.
    EXPECT_EQ(err.find("pinwork:"), err.rfind("pinwork:")) << "said more than once: " << err;
    // The words end at 0x40D; a read across that end or elsewhere in memory is refused.
    EXPECT_FALSE(source(0x40C, word, 2 + 1, &why));
    // 0x400 lies below the first word. As the last call to fail, this one supplies the message
    // checked next.
    EXPECT_FALSE(source(0x400, word, 2, &why));
    EXPECT_NE(why.find("no access to physical memory"), std::string::npos) << why;
}

// Where each word came from: the registry, the conventional addresses assumed where it lists
// none, or a port named at start, which wins over both.
TEST(PortWordsSource, ReportsTheSourceOfEachWord) {
    // Default entries name no port. The index follows the words: 0 for LPT1, 1 for LPT2.
    const NamedPort none[2];
    PortListWords listed = PortListBiosWords(
        [](std::vector<ListedPort>* ports, std::string*) {
            ports->push_back({"LPT1", {{0xE000, 0xE007}}});
            return true;
        },
        none);
    LptWordsOrigin o = listed.origin();
    EXPECT_TRUE(o.known);
    EXPECT_FALSE(o.biosRead);
    EXPECT_EQ(o.word[0], 0xE000);
    EXPECT_EQ(o.source[0], LptSource::kRegistry);
    // With LPT1 listed, nothing is assumed for LPT2: its word stays 0, and the text for the
    // missing port points to the option that would set it.
    EXPECT_EQ(o.word[1], 0);
    EXPECT_EQ(o.source[1], LptSource::kNone);
    EXPECT_NE(o.missing[1].find("--lpt2 ADDRESS"), std::string::npos) << o.missing[1];

    ::testing::internal::CaptureStderr();
    // A list that is read successfully but is empty also leads to the assumed addresses. The
    // capture spans both this call and origin(), which keeps the note out of the test output.
    PortListWords assumed = PortListBiosWords(
        [](std::vector<ListedPort>*, std::string*) { return true; }, none);
    o = assumed.origin();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(o.source[0], LptSource::kAssumed);
    EXPECT_EQ(o.source[1], LptSource::kAssumed);

    NamedPort named[2];
    // Only the LPT2 entry is filled, so the two words must end up with different sources: the
    // option for LPT2 and the assumed address for LPT1.
    ASSERT_TRUE(ParseNamedPort("0xD010", &named[1]));
    ::testing::internal::CaptureStderr();
    PortListWords withName = PortListBiosWords(
        [](std::vector<ListedPort>*, std::string*) { return true; }, named);
    std::uint8_t word[2] = {0, 0};
    std::string why;
    ASSERT_TRUE(withName.read(0x40A, word, 2, &why));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(word[0] | (word[1] << 8), 0xD010);
    o = withName.origin();
    EXPECT_EQ(o.source[1], LptSource::kOption);
    EXPECT_EQ(o.source[0], LptSource::kAssumed);
}

}  // namespace
