// The program's panel files as working panels: the shipped files work on the bench; every
// file of the fuzz corpus, taken as either panel, is refused with one line naming the file,
// or drives the port and shows the values exactly as the shipped files do.
#include <gtest/gtest.h>
#include <QDir>
#include <QStringList>

#include "panel_scenario.h"

namespace {

std::string Text(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

bool Has(const ScenarioRun& run, const std::string& line) {
    for (const std::string& l : run.record) {
        if (l.find(line) != std::string::npos) return true;
    }
    return false;
}

const ScenarioRun& Shipped() {
    static const ScenarioRun run = RunScenario(ShippedSelection(), ShippedOperator());
    return run;
}

// The scenario is worth comparing against: the shipped files load quietly, LPT1 opens the
// operator panel, the ticks reach the port and the readings come back.
TEST(ShippedPanels, LoadQuietlyAndWorkOnTheBench) {
    const ScenarioRun& run = Shipped();
    ASSERT_TRUE(run.loaded) << run.refusal;
    EXPECT_EQ(run.refusal, "");
    const std::string all = Text(run.record);
    EXPECT_TRUE(Has(run, "title Using LPT1 (378h)")) << all;
    EXPECT_TRUE(Has(run, "lpt1Address: int 888 shown enabled")) << all;
    EXPECT_TRUE(Has(run, "lpt3Address: int 53248 shown enabled")) << all;
    EXPECT_TRUE(Has(run, "tick of 1 timer(s)")) << all;
    EXPECT_TRUE(Has(run, "port: write data 0xA5;")) << all;
    EXPECT_TRUE(Has(run, "ack: on")) << all;
    EXPECT_TRUE(Has(run, "busy: on")) << "BUSY low at the pin reads as 1 in the register\n" << all;
    EXPECT_TRUE(Has(run, "data: uint8 165 shown enabled maximum 15 digits 4")) << all;
    // Loopback: the DAC set to 1.25 V (code 2047) on the first converter tick is read by the
    // next ones.
    EXPECT_TRUE(Has(run, "adc: double 1.2493896484375 shown enabled")) << all;
    EXPECT_TRUE(Has(run, "DAC code 2047")) << all;
    EXPECT_TRUE(Has(run, "closing ends the event loop with 0")) << all;
}

// The shipped operator panel with the first `from` after the widget `widget` made `to`.
std::string EditedOperator(const std::string& widget, const std::string& from,
                           const std::string& to) {
    std::string xml = ShippedOperator();
    const std::size_t at = xml.find(from, xml.find("name=\"" + widget + "\""));
    return at == std::string::npos ? std::string() : xml.replace(at, from.size(), to);
}

struct Bound {
    const char* label;
    const char* widget;
    const char* from;
    const char* to;
    const char* fault;   // null: taken, and works as the shipped file
};

// Each bound of the table, exactly at it and one step past it.
const Bound kBounds[] = {
    {"IntervalAtTheShortest", "timer", "<number>100</number>", "<number>10</number>", nullptr},
    {"IntervalShorter", "timer", "<number>100</number>", "<number>9</number>",
     "interval is 9; the program needs from 10 to 1000"},
    {"IntervalAtTheLongest", "timer", "<number>100</number>", "<number>1000</number>", nullptr},
    {"ReadingWithSixDecimals", "adc", "<number>4</number>", "<number>6</number>", nullptr},
    {"ReadingWithSevenDecimals", "adc", "<number>4</number>", "<number>7</number>",
     "decimals is 7; the program needs from 4 to 6"},
    {"ReadingDownToMinusOne", "adc", "<double>-1.0</double>", "<double>-1</double>", nullptr},
    {"ReadingNotDownToMinusOne", "adc", "<double>-1.0</double>", "<double>-0.999</double>",
     "minimum is -0.999"},
    {"SetPointUpToFullScale", "dac", "<double>10.0</double>", "<double>2.5</double>", nullptr},
    {"SetPointShortOfFullScale", "dac", "<double>10.0</double>", "<double>2.499</double>",
     "maximum is 2.499; the program needs from 2.5 to 100"},
    {"SetPointUpTo100", "dac", "<double>10.0</double>", "<double>100</double>", nullptr},
    {"SetPointPast100", "dac", "<double>10.0</double>", "<double>100.5</double>",
     "maximum is 100.5"},
    {"SetPointStepOfAMillivolt", "dac", "<double>0.1</double>", "<double>0.001</double>", nullptr},
    {"SetPointStepFiner", "dac", "<double>0.1</double>", "<double>0.0009</double>",
     "singleStep is 0.0009; the program needs from 0.001 to 1"},
    {"SetPointAtItsMaximum", "dac", "<double>0.0</double>", "<double>10</double>", nullptr},
    {"SetPointJustPastItsMaximum", "dac", "<double>0.0</double>",
     "<double>10.000000000000002</double>", "value 10.000000000000002 is outside its range -10 to 10"},
    {"LedAtHalfBrightness", "busy", "name=\"busy\">",
     "name=\"busy\"><property name=\"onColor\" stdset=\"0\"><color><red>128</red>"
     "<green>0</green><blue>0</blue></color></property>", nullptr},
    {"LedDarkerThanHalf", "busy", "name=\"busy\">",
     "name=\"busy\"><property name=\"onColor\" stdset=\"0\"><color><red>127</red>"
     "<green>0</green><blue>0</blue></color></property>", "onColor #ff7f0000 cannot be told"},
};

void PrintTo(const Bound& b, std::ostream* os) { *os << b.label; }

class TableBound : public ::testing::TestWithParam<Bound> {};

TEST_P(TableBound, IsTakenAtTheBoundAndRefusedPastIt) {
    const Bound& b = GetParam();
    const std::string xml = EditedOperator(b.widget, b.from, b.to);
    ASSERT_FALSE(xml.empty()) << "the shipped file no longer holds " << b.from;
    const ScenarioRun run = RunScenario(ShippedSelection(), xml);
    if (b.fault == nullptr) {
        ASSERT_TRUE(run.loaded) << run.refusal;
        EXPECT_EQ(FirstDifference(Shipped(), run), "");
        return;
    }
    EXPECT_FALSE(run.loaded);
    EXPECT_EQ(std::count(run.refusal.begin(), run.refusal.end(), '\n'), 1) << run.refusal;
    EXPECT_NE(run.refusal.find("/Pinwork.uir: "), std::string::npos) << run.refusal;
    EXPECT_NE(run.refusal.find(b.fault), std::string::npos) << run.refusal;
}

INSTANTIATE_TEST_SUITE_P(Operator, TableBound, ::testing::ValuesIn(kBounds),
                         [](const auto& info) { return std::string(info.param.label); });

struct Role {
    const char* file;
    bool selection;
};

// Each corpus file as the selection panel (with the shipped operator panel) and as the
// operator panel (with the shipped selection panel). Files named needs-* break something
// the program needs and must be refused in both roles; files named accepted-* change only
// what the program leaves free and must be taken in one.
TEST(CorpusPanels, EachIsRefusedWithOneLineOrWorksAsTheShippedFiles) {
    ASSERT_TRUE(Shipped().loaded);
    const QDir corpus(QStringLiteral(PINWORK_FUZZ_CORPUS));
    const QStringList files = corpus.entryList({QStringLiteral("*.uir")}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 14);
    int accepted = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const std::string text = f.readAll().toStdString();
        int takenHere = 0;
        for (const Role role : {Role{"RavididedAzoz.uir", true}, Role{"Pinwork.uir", false}}) {
            SCOPED_TRACE(role.file);
            const ScenarioRun run = role.selection ? RunScenario(text, ShippedOperator())
                                                   : RunScenario(ShippedSelection(), text);
            if (run.loaded) {
                ++takenHere;
                EXPECT_EQ(run.refusal, "");
                EXPECT_EQ(FirstDifference(Shipped(), run), "") << Text(run.record);
                continue;
            }
            const std::string line = run.refusal;
            EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
            EXPECT_NE(line.find(std::string("/") + role.file + ": "), std::string::npos) << line;
        }
        if (name.startsWith(QLatin1String("needs-"))) {
            EXPECT_EQ(takenHere, 0);
        }
        if (name.startsWith(QLatin1String("accepted-"))) {
            EXPECT_EQ(takenHere, 1);
        }
        accepted += takenHere;
    }
    EXPECT_GE(accepted, 2);
}

}  // namespace
