/*
 * Pins down what Fmt writes and returns: the text and its length for a good format, an error
 * status for a text that does not fit or a format it refuses. Each call passes a char array and no
 * separate size.
 */
#include "platform/fmt.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Fmt, BuildsThePanelTitleFromTextDecimalAndHex) {
    char title[100];
    // The 17 counts the characters of "Using LPT1 (378h)" without the closing null.
    EXPECT_EQ(Fmt(title, "%s<%s%i%s%x%s", "Using LPT", 1, " (", 0x378, "h)"), 17);
    EXPECT_STREQ(title, "Using LPT1 (378h)");
    Fmt(title, "%s<%s%i%s%x%s", "Using LPT", 3, " (", static_cast<unsigned short>(0xD000), "h)");
    EXPECT_STREQ(title, "Using LPT3 (d000h)");
}

TEST(Fmt, NeverWritesPastTheTarget) {
    struct Guarded {
        char target[6];
        char guard[4];
    } g{};
    // The fill makes a stray write into the guard visible, and a missing terminator too. Six bytes
    // hold "Using" and its null.
    std::memset(&g, 'X', sizeof g);
    EXPECT_EQ(Fmt(g.target, "%s<%s%i", "Using LPT", 1), FMT_ERR_TRUNCATED);
    EXPECT_STREQ(g.target, "Using");
    EXPECT_EQ(std::memcmp(g.guard, "XXXX", 4), 0);
}

TEST(Fmt, RefusesWhatItDoesNotSupport) {
    char out[32];
    struct Case {
        const char* what;
        int status;
        // Lambdas without captures convert to this one pointer type, so calls with different
        // argument types fit in one table.
        int (*call)(char (&)[32]);
    } cases[] = {
        {"no text target", FMT_ERR_FORMAT, [](char (&o)[32]) { return Fmt(o, "%s%i", "a", 1); }},
        {"float item", FMT_ERR_FORMAT, [](char (&o)[32]) { return Fmt(o, "%s<%f", 1); }},
        {"width", FMT_ERR_FORMAT, [](char (&o)[32]) { return Fmt(o, "%s<%4i", 1); }},
        {"text for %i", FMT_ERR_ARGUMENT, [](char (&o)[32]) { return Fmt(o, "%s<%i", "1"); }},
        {"number for %s", FMT_ERR_ARGUMENT, [](char (&o)[32]) { return Fmt(o, "%s<%s", 5); }},
        {"missing argument", FMT_ERR_ARGUMENT, [](char (&o)[32]) { return Fmt(o, "%s<%s%s", "a"); }},
        {"surplus argument", FMT_ERR_ARGUMENT, [](char (&o)[32]) { return Fmt(o, "%s<%s", "a", "b"); }},
    };
    for (const Case& c : cases) {
        // Refilled for each case, so an empty text must come from this call and not from the one
        // before.
        std::memset(out, 'X', sizeof out);
        EXPECT_EQ(c.call(out), c.status) << c.what;
        EXPECT_EQ(out[0], '\0') << c.what << ": a refused format leaves an empty text";
    }
}

TEST(Fmt, NegativeAndWideIntegers) {
    char out[32];
    Fmt(out, "%s<%i/%x", -5, 0xFFFFu);
    EXPECT_STREQ(out, "-5/ffff");
}
