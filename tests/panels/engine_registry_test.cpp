// The tables a program hands to the engine (RegisterCallbacks, RegisterPanelNeeds): until one
// is registered every callback name is refused and no file is held to anything; a table binds
// the loads after it, and a later one replaces it for the loads after that.
//
// This executable registers nothing at start: the first case sees the engine as a program
// does before its first call, and every case leaves nothing registered behind.
#include <string>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/ui.h"
#include "platform/ui/ui_testing.h"

namespace {

int g_first = 0;
int g_second = 0;
int g_closed = 0;

int First(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) ++g_first;
    return 0;
}
int Second(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) ++g_second;
    return 0;
}
int Closed(int, int event, void*, int, int) {
    if (event == EVENT_CLOSE) ++g_closed;
    return 0;
}

// "Closing" stands after "Flip": registered with a count of 1, the table holds only "Flip".
const CallbackEntry kFirst[] = {{"Flip", First, nullptr}, {"Closing", nullptr, Closed}};
const CallbackEntry kSecond[] = {{"Flip", Second, nullptr}, {"Closing", nullptr, Closed}};
const CallbackEntry kOther[] = {{"Other", First, nullptr}};

// A panel with switch 3 ("flip"), which names `callback` where given, and the panel
// callback `panelCallback` where given.
std::string Panel(const std::string& callback, const std::string& panelCallback) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n"
        "<class>Registry</class>\n<widget class=\"QWidget\" name=\"Registry\">\n";
    if (!panelCallback.empty()) {
        xml += "<property name=\"panelCallback\" stdset=\"0\"><string>" + panelCallback +
               "</string></property>\n";
    }
    xml += "<layout class=\"QVBoxLayout\" name=\"layout\">\n<item><widget class=\"PwSwitch\" "
           "name=\"flip\"><property name=\"controlId\" stdset=\"0\"><number>3</number>"
           "</property>";
    if (!callback.empty()) {
        xml += "<property name=\"callback\" stdset=\"0\"><string>" + callback +
               "</string></property>";
    }
    xml += "</widget></item>\n</layout>\n</widget>\n</ui>\n";
    return xml;
}

QStringList Lines(const std::string& text) {
    return QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ui_testing::SetPopupRecorder([](const std::string&, const std::string&) {});
        g_first = g_second = g_closed = 0;
    }
    void TearDown() override {
        RegisterCallbacks(nullptr, 0);
        RegisterPanelNeeds(nullptr, 0);
        ui_testing::ResetEngine();
    }

    // Writes `xml` as `name` in the test's directory; returns its path.
    std::string Write(const std::string& name, const std::string& xml) {
        const QString path = QDir(dir_.path()).filePath(QString::fromStdString(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml.data(), static_cast<qint64>(xml.size()));
        return path.toStdString();
    }

    // Loads `path`; `lines` gets what the load wrote on stderr.
    static int Load(const std::string& path, QStringList* lines) {
        ::testing::internal::CaptureStderr();
        const int panel = LoadPanel(0, path.c_str(), 1);
        *lines = Lines(::testing::internal::GetCapturedStderr());
        return panel;
    }

    // The line a load writes for a control callback name that is not in the registry.
    static QString Unknown(const std::string& path) {
        return QString::fromStdString(path) +
               QStringLiteral(": callback \"Flip\" of control 3 \"flip\" (PwSwitch) is not a "
                              "callback of this program");
    }

    QTemporaryDir dir_;
};

// The first case of the file: nothing has been registered in this process.
TEST_F(Registry, NothingRegisteredRefusesEveryCallbackNameAsAnUnknownOne) {
    const std::string control = Write("Control.uir", Panel("Flip", ""));
    const std::string panelOnly = Write("PanelOnly.uir", Panel("", "Closing"));
    const std::string plain = Write("Plain.uir", Panel("", ""));
    QStringList lines;

    EXPECT_LT(Load(control, &lines), 0);
    EXPECT_EQ(lines, QStringList{Unknown(control)});
    EXPECT_LT(Load(panelOnly, &lines), 0);
    EXPECT_EQ(lines, QStringList{QString::fromStdString(panelOnly) +
                                 QStringLiteral(": panel callback \"Closing\" is not a callback "
                                                "of this program")});
    // A file that names no callback is taken, and held to no needs.
    EXPECT_GT(Load(plain, &lines), 0);
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();

    // The same refusal as for a name that a registered table lacks.
    RegisterCallbacks(kOther, 1);
    EXPECT_LT(Load(control, &lines), 0);
    EXPECT_EQ(lines, QStringList{Unknown(control)});
}

TEST_F(Registry, ATableBindsLaterLoadsAndALaterOneReplacesIt) {
    const std::string path = Write("Control.uir", Panel("Flip", "Closing"));
    QStringList lines;

    RegisterCallbacks(kFirst, 2);
    const int first = Load(path, &lines);
    ASSERT_GT(first, 0) << lines.join('\n').toStdString();
    ASSERT_TRUE(ui_testing::OperatorSetValue(first, 3, 1));
    EXPECT_EQ(g_first, 1);
    EXPECT_EQ(g_second, 0);
    ASSERT_TRUE(ui_testing::PressCloseButton(first));
    EXPECT_EQ(g_closed, 1);

    RegisterCallbacks(kSecond, 2);
    const int second = Load(path, &lines);
    ASSERT_GT(second, 0) << lines.join('\n').toStdString();
    ASSERT_TRUE(ui_testing::OperatorSetValue(second, 3, 1));
    EXPECT_EQ(g_second, 1);
    EXPECT_EQ(g_first, 1);
    // A panel loaded before keeps the callbacks it was bound to.
    ASSERT_TRUE(ui_testing::OperatorSetValue(first, 3, 0));
    EXPECT_EQ(g_first, 2);
    EXPECT_EQ(g_second, 1);

    // Replaced by a table without the name, by an empty one, by none.
    const std::string control = Write("ControlOnly.uir", Panel("Flip", ""));
    RegisterCallbacks(kOther, 1);
    EXPECT_LT(Load(control, &lines), 0);
    EXPECT_EQ(lines, QStringList{Unknown(control)});
    RegisterCallbacks(kFirst, 0);
    EXPECT_LT(Load(control, &lines), 0);
    EXPECT_EQ(lines, QStringList{Unknown(control)});
    RegisterCallbacks(nullptr, 2);
    EXPECT_LT(Load(control, &lines), 0);
    EXPECT_EQ(lines, QStringList{Unknown(control)});
}

// The count is where the table ends: an entry just past it is not in the registry.
TEST_F(Registry, TheCountEndsTheTable) {
    const std::string path = Write("Control.uir", Panel("Flip", "Closing"));
    QStringList lines;
    RegisterCallbacks(kFirst, 1);
    EXPECT_LT(Load(path, &lines), 0);
    EXPECT_EQ(lines, QStringList{QString::fromStdString(path) +
                                 QStringLiteral(": panel callback \"Closing\" is not a callback "
                                                "of this program")});
    RegisterCallbacks(kFirst, 2);
    EXPECT_GT(Load(path, &lines), 0) << lines.join('\n').toStdString();
}

// What a program needs of "Needy.uir": a numeric, control 7.
const ControlNeed kLevel[] = {
    {7, "NEEDY_LEVEL", "level", CONTROL_NUMERIC, VALUE_INT, nullptr, AT_LOAD_ENABLED, {}, {}},
};
const PanelNeeds kNeedy[] = {{"Needy.uir", nullptr, false, kLevel, 1}};
const PanelNeeds kElsewhere[] = {{"Elsewhere.uir", nullptr, false, kLevel, 1}};

TEST_F(Registry, ANeedsTableHoldsItsFilesAndALaterOneReplacesIt) {
    const std::string path = Write("Needy.uir", Panel("", ""));
    QStringList lines;

    EXPECT_GT(Load(path, &lines), 0) << "nothing registered: held to nothing";
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();

    RegisterPanelNeeds(kNeedy, 1);
    EXPECT_LT(Load(path, &lines), 0);
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QString::fromStdString(path) + QStringLiteral(": ")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("NEEDY_LEVEL"))) << lines[0].toStdString();

    for (const auto& [table, count] : {std::pair{kElsewhere, std::size_t{1}},
                                       std::pair{kNeedy, std::size_t{0}},
                                       std::pair<const PanelNeeds*, std::size_t>{nullptr, 1}}) {
        RegisterPanelNeeds(table, count);
        EXPECT_GT(Load(path, &lines), 0) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
    }
}

}  // namespace
