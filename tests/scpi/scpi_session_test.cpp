// The SCPI parser, command tree and sessions against a fake instrument: one table row per
// case of the grammar, the tree, the error queue and the settings' bounds.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "fake_instrument.h"
#include "scpi/errors.h"
#include "scpi/parser.h"
#include "scpi/session.h"
#include "scpi/tree.h"

namespace {

// Runs `lines` in one session; the answers (one per line that had any) and then every error
// in the queue, as SYSTem:ERRor? gives them.
struct Outcome {
    // Several answers to one line stay together in one entry, joined by semicolons.
    std::vector<std::string> replies;
    std::vector<std::string> errors;
};

// Each call makes a new control and session, so errors, masks and the holder of control start
// afresh, while the instrument keeps its state between calls. Each line must finish without
// waiting. Errors that a line reads with SYST:ERR? are already gone from the queue and do not
// appear in the outcome.
Outcome RunLines(FakeInstrument& inst, const std::vector<std::string>& lines) {
    scpi::Control control;
    scpi::Session s(1, inst, control);
    Outcome o;
    for (const std::string& line : lines) {
        std::string reply;
        EXPECT_TRUE(s.Run(line, &reply)) << line;
        if (!reply.empty()) o.replies.push_back(reply);
    }
    while (s.errors().Count() > 0) o.errors.push_back(s.errors().Pop());
    return o;
}

struct Row {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> replies;
    std::vector<std::string> errors;  // code prefixes, e.g. "-222"
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class SessionTable : public ::testing::TestWithParam<Row> {};

TEST_P(SessionTable, AnswersAndErrors) {
    const Row& row = GetParam();
    FakeInstrument inst;
    const Outcome o = RunLines(inst, row.lines);
    EXPECT_EQ(o.replies, row.replies);
    // Has to be fatal: the loop below indexes row.errors by the positions of o.errors.
    ASSERT_EQ(o.errors.size(), row.errors.size()) << ::testing::PrintToString(o.errors);
    for (std::size_t i = 0; i < o.errors.size(); ++i) {
        // With position 0, rfind() tests only the start of the text. The added comma makes the
        // whole code match, so "-11" would not pass for "-113".
        EXPECT_EQ(o.errors[i].rfind(row.errors[i] + ",", 0), 0u) << o.errors[i];
    }
}

// After a semicolon a name is looked up beside the previous command, so "SOUR:VOLT 1.25;VOLT?"
// finds VOLT under SOUR; a leading colon goes back to the root, and a common command such as *IDN?
// leaves the place unchanged. A syntax error drops the rest of its line, while an execution error
// skips only its own command: in "SOUR:VOLT 9;VOLT 2" the 9 gives -222 and the 2 is still set.
// *ESR? clears what it reports: 32 after a command error, 16 after an execution error, 1 after
// *OPC.
const Row kRows[] = {
    {"Identity", {"*IDN?"}, {"pinwork,test,bench-378h,0.1.0"}, {}},
    {"LowerCaseCommon", {"*idn?"}, {"pinwork,test,bench-378h,0.1.0"}, {}},
    {"ShortAndLongForms", {"SOUR:VOLT 1.25", "source:voltage:level?", "SoUrCe:VoLt:LeV:IMM:AMPL?"},
     {"1.250000E+00", "1.250000E+00"}, {}},
    {"PartialFormIsNoName", {"SOURC:VOLT 1"}, {}, {"-113"}},
    {"SeveralOnOneLine", {"SOUR:VOLT 1.25;VOLT?;*IDN?;VOLT?"},
     {"1.250000E+00;pinwork,test,bench-378h,0.1.0;1.250000E+00"}, {}},
    {"AbsoluteAfterSemicolon", {"SOUR:VOLT 1;:MEAS:VOLT?"}, {"1.249400E+00"}, {}},
    {"TrailingSemicolonAndWhite", {"  SOUR:VOLT 2 ; ", "SOUR:VOLT?"}, {"2.000000E+00"}, {}},
    {"DacAtFullScale", {"SOUR:VOLT 2.5;VOLT?"}, {"2.500000E+00"}, {}},
    {"DacOverFullScaleChangesNothing", {"SOUR:VOLT 1", "SOUR:VOLT 2.5001", "SOUR:VOLT?"},
     {"1.000000E+00"}, {"-222"}},
    {"DacAtZero", {"SOUR:VOLT 1", "SOUR:VOLT 0", "SOUR:VOLT?"}, {"0.000000E+00"}, {}},
    {"DacBelowZero", {"SOUR:VOLT -0.0001", "SOUR:VOLT?"}, {"0.000000E+00"}, {"-222"}},
    {"DacMinMaxDef", {"SOUR:VOLT MAX", "SOUR:VOLT?", "SOUR:VOLT DEF;VOLT?", "SOUR:VOLT? MAX"},
     {"2.500000E+00", "0.000000E+00", "2.500000E+00"}, {}},
    {"DacInMillivolts", {"SOUR:VOLT 1250 MV;VOLT?", "SOUR:VOLT 2V;VOLT?"},
     {"1.250000E+00", "2.000000E+00"}, {}},
    {"DacUnknownUnit", {"SOUR:VOLT 1 KV"}, {}, {"-131"}},
    {"DacCodeAndVoltsSent", {"SOUR:VOLT 1.25;:SOUR:VOLT:CODE?;:SOUR:VOLT:ACT?"},
     {"2047;1.249390E+00"}, {}},
    {"MissingParameter", {"SOUR:VOLT"}, {}, {"-109"}},
    {"ParameterNotAllowed", {"SOUR:VOLT 1,2", "*IDN? 1"}, {}, {"-108", "-108"}},
    {"StringForNumber", {"SOUR:VOLT \"one\""}, {}, {"-104"}},
    {"NumberTooLarge", {"SOUR:VOLT 1e400"}, {}, {"-120"}},
    {"BadNumber", {"SOUR:VOLT 1.2.3"}, {}, {"-103"}},
    {"UndefinedHeader", {"FOO?", "*FOO"}, {}, {"-113", "-113"}},
    {"QueryOnlyHeader", {"MEAS:VOLT 1"}, {}, {"-113"}},
    {"InvalidCharacter", {"SOUR:VOLT@ 1"}, {}, {"-101"}},
    {"MnemonicTooLong", {"SOURCEVOLTAGELEVEL 1"}, {}, {"-112"}},
    {"SyntaxErrorStopsTheLine", {"SOUR:VOLT 1;::VOLT 2;VOLT 3", "SOUR:VOLT?"},
     {"1.000000E+00"}, {"-102"}},
    {"ExecutionErrorDoesNot", {"SOUR:VOLT 9;VOLT 2", "SOUR:VOLT?"}, {"2.000000E+00"}, {"-222"}},
    {"EmptyLine", {"", "   "}, {}, {}},
    {"DataHexBinaryDecimal", {"PORT:DATA #HA5;DATA?", "PORT:DATA #B101;DATA?", "PORT:DATA 255;DATA?"},
     {"165", "5", "255"}, {}},
    {"DataBounds", {"PORT:DATA 256", "PORT:DATA -1", "PORT:DATA 1.5", "PORT:DATA?"},
     {"0"}, {"-222", "-222", "-224"}},
    {"DataInConverterMode", {"SYST:MODE CONV", "PORT:DATA 15;DATA?", "PORT:DATA 16", "PORT:DATA?"},
     {"15", "15"}, {"-222"}},
    {"Mode", {"SYST:MODE?", "SYST:MODE CONVERTER;MODE?", "SYST:MODE reg;MODE?", "SYST:MODE X"},
     {"REG", "CONV", "REG"}, {"-224"}},
    {"ControlLines", {"PORT:CONT:STR ON;AUT 1;INIT OFF;SEL 0", "PORT:CONT:STR?;AUT?;INIT?;SEL?"},
     {"1;1;0;0"}, {}},
    {"ControlBadBoolean", {"PORT:CONT:STR MAYBE"}, {}, {"-224"}},
    {"StatusRegisterAndPins", {"PORT:STAT?", "PORT:STAT:PINL ON;:PORT:STAT?;:PORT:STAT:BUSY?;ACK?"},
     {"127", "255;1;1"}, {}},
    {"AdcAnswers", {"MEAS:VOLT?", "MEAS:VOLT:DC?"}, {"1.249400E+00", "1.249400E+00"}, {}},
    {"EmptyQueue", {"SYST:ERR?", "SYST:ERR:NEXT?"}, {"0,\"No error\"", "0,\"No error\""}, {}},
    {"ErrorsInOrderWithDetail", {"FOO", "SOUR:VOLT 3", "SYST:ERR?;ERR?;ERR?"},
     {"-113,\"Undefined header\";-222,\"Data out of range;the DAC takes 0 to 2.5 V\";0,\"No error\""}, {}},
    {"EventStatus", {"FOO", "*ESR?", "*ESR?", "SOUR:VOLT 3", "*ESR?", "*OPC;*ESR?"},
     {"32", "0", "16", "1"}, {"-113", "-222"}},
    {"StatusByte", {"*STB?", "FOO", "*STB?", "*CLS;*STB?"}, {"0", "4", "0"}, {}},
    {"EnableMasks", {"*ESE 32;*ESE?", "*SRE 4;*SRE?", "*ESE 256"}, {"32", "4"}, {"-222"}},
    {"OpcAndSelfTest", {"*OPC?", "*TST?"}, {"1", "0"}, {}},
    {"ResetPowerOnState", {"SOUR:VOLT 2;:PORT:DATA 7;CONT:STR 1", "*RST", "SOUR:VOLT?;:PORT:DATA?;CONT:STR?"},
     {"0.000000E+00;0;0"}, {}},
    {"SystemVersion", {"SYST:VERS?"}, {"1999.0"}, {}},
    {"StringWithSemicolonAndQuote", {"SYST:MODE \"a;b\"\"c\""}, {}, {"-104"}},
    {"UnclosedString", {"SYST:MODE \"abc"}, {}, {"-102"}},
};

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Scpi, SessionTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The queue has 16 places. With 17 errors the first 15 stay as they were and the last place reads
// -350, so both the 16th and the 17th error are lost to the client.
TEST(ScpiErrorQueue, HoldsSixteenAndThenSaysOverflow) {
    FakeInstrument inst;
    std::vector<std::string> lines(15, "FOO");
    Outcome o = RunLines(inst, lines);
    ASSERT_EQ(o.errors.size(), 15u);
    EXPECT_EQ(o.errors.back().rfind("-113,", 0), 0u);

    lines.assign(16, "FOO");
    o = RunLines(inst, lines);
    ASSERT_EQ(o.errors.size(), 16u);
    EXPECT_EQ(o.errors.back().rfind("-113,", 0), 0u);  // exactly full: no overflow yet

    lines.assign(17, "FOO");
    o = RunLines(inst, lines);
    ASSERT_EQ(o.errors.size(), 16u);
    EXPECT_EQ(o.errors[14].rfind("-113,", 0), 0u);
    EXPECT_EQ(o.errors.back(), "-350,\"Queue overflow\"");
}

TEST(ScpiAdc, NoAnswerIsNotANumberAndAnError) {
    FakeInstrument inst;
    // Makes the fake ADC give no answer. The query still replies, with 9.91E+37, so a client
    // waiting to read gets a line, and the reason is in the error queue.
    inst.adcVolts = -1.0;
    const Outcome o = RunLines(inst, {"MEAS:VOLT?"});
    EXPECT_EQ(o.replies, std::vector<std::string>{"9.91E+37"});
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].rfind("-240,", 0), 0u);
}

// A failed self-test is reported twice: as the reply 1, and as error -330 with the failing part
// named after the semicolon.
TEST(ScpiSelfTest, FailureAnswersOneAndSaysWhich) {
    FakeInstrument inst;
    inst.selfTestPasses = false;
    const Outcome o = RunLines(inst, {"*TST?"});
    EXPECT_EQ(o.replies, std::vector<std::string>{"1"});
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0], "-330,\"Self-test failed;the control register did not read back\"");
}

TEST(ScpiPort, NothingReachesAPortNotChosen) {
    FakeInstrument inst;
    inst.portChosen = false;
    const Outcome o = RunLines(inst, {"*IDN?", "SOUR:VOLT 1", "MEAS:VOLT?", "PORT:DATA 1", "*RST",
                                      "SYST:ERR?"});
    EXPECT_EQ(o.replies, (std::vector<std::string>{"pinwork,test,bench-378h,0.1.0",
                                                   "-241,\"Hardware missing;no port chosen yet\""}));
    // The four commands that need the port each queue -241. SYST:ERR? takes one of them off, which
    // leaves three; *IDN? needs no port and is answered.
    EXPECT_EQ(o.errors.size(), 3u);
    EXPECT_EQ(inst.portCalls, 0);
}

TEST(ScpiControl, FirstToSetHoldsItUntilLocal) {
    FakeInstrument inst;
    scpi::Control control;
    int changes = 0;
    bool remote = false;
    // Called with true when a session takes control and with false when control is let go.
    control.changed = [&](bool r) {
        ++changes;
        remote = r;
    };
    // The two sessions share the instrument and the control, but each has its own error queue.
    // Holder() gives the session's number, or 0 when nobody holds control.
    scpi::Session a(1, inst, control), b(2, inst, control);
    std::string reply;
    ASSERT_TRUE(b.Run("SOUR:VOLT?", &reply));  // a query takes no control
    EXPECT_EQ(control.Holder(), 0);
    ASSERT_TRUE(a.Run("SOUR:VOLT 1", &reply));
    EXPECT_EQ(control.Holder(), 1);
    EXPECT_TRUE(remote);
    // Only the setting is refused: the query after it on the same line still runs and shows the
    // value set by session 1. The -200 goes to the queue of the session that was refused.
    ASSERT_TRUE(b.Run("SOUR:VOLT 2;VOLT?", &reply));
    EXPECT_EQ(reply, "1.000000E+00");  // refused, and queries still answered
    EXPECT_EQ(b.errors().Pop().rfind("-200,", 0), 0u);
    // Refused although it has the form of a query, so the reply is empty. Run() must also clear
    // the text left in reply by the call before.
    ASSERT_TRUE(b.Run("*TST?", &reply));  // the self-test drives the port: a setting
    EXPECT_EQ(reply, "");
    ASSERT_TRUE(a.Run("SYST:REM?;:SYST:LOC;REM?", &reply));
    EXPECT_EQ(reply, "1;0");
    EXPECT_FALSE(remote);
    ASSERT_TRUE(b.Run("SOUR:VOLT 2;VOLT?", &reply));
    EXPECT_EQ(reply, "2.000000E+00");
    EXPECT_EQ(control.Holder(), 2);
    // Session 2 holds control at this point, so passing 0 frees it whoever the holder is.
    control.Release(0);  // the operator's Local key
    EXPECT_EQ(control.Holder(), 0);
    // Session 1 takes it, SYST:LOC frees it, session 2 takes it, and Release(0) frees it. Refused
    // commands and queries do not count as changes.
    EXPECT_EQ(changes, 4);
}

// Run() returns false when a query has to wait, and the session remembers where it stopped in the
// line. The caller then repeats Resume() until it returns true: at tick 1 of 2 it is still
// waiting, and at tick 2 it finishes the measurement, runs the rest and gives all answers in one
// reply.
TEST(ScpiWait, AQueryWaitingForTicksHoldsTheRestOfItsLine) {
    FakeInstrument inst;
    inst.ticksToWait = 2;
    scpi::Control control;
    scpi::Session s(1, inst, control);
    std::string reply;
    ASSERT_FALSE(s.Run("SYST:MODE CONV;:MEAS:VOLT?;:SOUR:VOLT 1;VOLT?", &reply));
    EXPECT_TRUE(s.Waiting());
    EXPECT_EQ(inst.dac, 0.0);  // what follows the waiting query has not run
    inst.ticks = 1;
    EXPECT_FALSE(s.Resume(&reply));
    inst.ticks = 2;
    ASSERT_TRUE(s.Resume(&reply));
    EXPECT_EQ(reply, "1.249400E+00;1.000000E+00");
    EXPECT_FALSE(s.Waiting());
}

// Names come out in upper case and split at the colons; the leading colon is kept as the absolute
// flag, and the asterisk as the common flag. #hff is read as the number 255, and a string loses
// its quotes.
TEST(ScpiParser, UnitsOfALine) {
    const auto units = scpi::ParseLine(":sour:volt 1.5 V ; *idn? ; PORT:DATA #hff,'x'");
    ASSERT_EQ(units.size(), 3u);
    EXPECT_TRUE(units[0].absolute);
    EXPECT_EQ(units[0].nodes, (std::vector<std::string>{"SOUR", "VOLT"}));
    EXPECT_DOUBLE_EQ(units[0].params[0].number, 1.5);
    EXPECT_TRUE(units[0].params[0].suffix);
    EXPECT_TRUE(units[1].common && units[1].query);
    ASSERT_EQ(units[2].params.size(), 2u);
    EXPECT_EQ(units[2].params[0].number, 255);
    EXPECT_EQ(units[2].params[1].text, "x");
}

// Each bound is tried at its last accepted value and one past it. Errors are carried in the parsed
// unit, so ParseLine() returns a unit even for text it rejects.
TEST(ScpiParser, BoundsOfNamesParamsAndUnits) {
    EXPECT_EQ(scpi::ParseLine("ABCDEFGHIJKL?")[0].error, 0);          // 12 letters
    EXPECT_EQ(scpi::ParseLine("ABCDEFGHIJKLM?")[0].error, scpi::kProgramMnemonicTooLong);
    EXPECT_EQ(scpi::ParseLine("A 1,2,3,4,5,6,7,8")[0].error, 0);      // 8 parameters
    EXPECT_EQ(scpi::ParseLine("A 1,2,3,4,5,6,7,8,9")[0].error, scpi::kParameterNotAllowed);
    std::string line;
    // The semicolon after the last unit starts no new one, so this line holds exactly kMaxUnits
    // units.
    for (std::size_t i = 0; i < scpi::kMaxUnits; ++i) line += "A;";
    auto units = scpi::ParseLine(line);
    EXPECT_EQ(units.size(), scpi::kMaxUnits);
    EXPECT_EQ(units.back().error, 0);
    line += "A";
    units = scpi::ParseLine(line);
    // The unit past the bound is still in the result, marked with kTooMuchData, so whoever runs
    // the line can report it.
    ASSERT_EQ(units.size(), scpi::kMaxUnits + 1);
    EXPECT_EQ(units.back().error, scpi::kTooMuchData);
    EXPECT_EQ(scpi::ParseLine("#H1FFFFFFFF")[0].error, scpi::kSyntaxError);  // not a header
    // A hexadecimal number may fill 32 bits: FFFFFFFF is accepted, and 100000000, one more, is a
    // numeric error.
    EXPECT_EQ(scpi::ParseLine("A #HFFFFFFFF")[0].error, 0);
    EXPECT_EQ(scpi::ParseLine("A #H100000000")[0].error, scpi::kNumericDataError);
}

// Codes are cut off, not rounded: 1.25 / 2.5 * 4095 = 2047.5 gives 2047. A not-a-number value is
// formatted as 9.91E+37, the same text a silent ADC gives.
TEST(ScpiFormat, VoltsAndDacCodesAsSetDacSendsThem) {
    EXPECT_EQ(scpi::FormatVolts(1.2494), "1.249400E+00");
    EXPECT_EQ(scpi::FormatVolts(std::nan("")), "9.91E+37");
    EXPECT_EQ(scpi::DacCodeFor(0.0), 0);
    EXPECT_EQ(scpi::DacCodeFor(1.25), 2047);
    EXPECT_EQ(scpi::DacCodeFor(2.5), 4095);
}

}  // namespace
