// pinwork --serve under -platform offscreen, driven by the real SCPI clients: the panel
// program runs here (its real panel files on the bench, its timer ticking in the event
// loop), and scripts/scpi_clients.py talks to it with PyVISA or lxi scpi as a lab script
// would, asking this process to play the operator where a person would act: choose the
// port, then see the panel in remote, find its controls locked, and press Local.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "panel/controls.h"
#include "panels/app_fixture.h"
#include "platform/ui/remote_panel.h"

namespace {

constexpr int kSkipped = 77;

class PanelsServe : public AppTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The operator's steps, as the client script asks for them.
    std::string Act(const std::string& step) {
        if (step == "choose-port") {
            return ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, 0) ? "done"
                                                                                   : "refused";
        }
        if (step == "check-remote") return CheckRemoteAndPressLocal();
        if (step == "click-local") return ClickLocal();
        return "unknown step";
    }

    // The Local button, with the pointer, once a client has taken the panel again.
    std::string ClickLocal() {
        QWidget* bar = ui::RemoteBar(App.OperatorPanel);
        if (bar == nullptr || !bar->isVisible()) return "no Remote shown";
        auto* local = bar->findChild<QPushButton*>(QStringLiteral("localButton"));
        if (local == nullptr) return "no Local button";
        QTest::mouseClick(local, Qt::LeftButton);
        return bar->isVisible() ? "the Local button left the panel in remote" : "done";
    }

    std::string CheckRemoteAndPressLocal() {
        QWidget* bar = ui::RemoteBar(App.OperatorPanel);
        if (bar == nullptr || !bar->isVisible()) return "no Remote shown";
        QWidget* window = ui_testing::PanelWidget(App.OperatorPanel);
        window->grab().save(QStringLiteral(PINWORK_BUILD_DIR "/panels-remote.png"));
        // Locked: a click on the mode switch and Space on it change nothing.
        QWidget* mode = ui_testing::ControlWidget(App.OperatorPanel, OPERATOR_MODE);
        const int before = IntOf(App.OperatorPanel, OPERATOR_MODE);
        QTest::mouseClick(mode, Qt::LeftButton);
        mode->setFocus();
        QTest::keyClick(mode, Qt::Key_Space);
        if (IntOf(App.OperatorPanel, OPERATOR_MODE) != before) return "the mode switch moved";
        // The Local key, from the keyboard: Alt+C.
        QApplication::setActiveWindow(window);
        if (!QTest::qWaitForWindowActive(window)) return "the operator window is not active";
        QTest::keyClick(mode, Qt::Key_C, Qt::AltModifier);
        // A mnemonic clicks its button as a click is shown, a moment later.
        if (!QTest::qWaitFor([bar] { return !bar->isVisible(); }, 2000)) {
            return "Alt+C left the panel in remote";
        }
        window->grab().save(QStringLiteral(PINWORK_BUILD_DIR "/panels-local.png"));
        // Unlocked: the operator's click flips the switch again, and back.
        QTest::mouseClick(mode, Qt::LeftButton);
        if (IntOf(App.OperatorPanel, OPERATOR_MODE) == before) return "still locked after Local";
        QTest::mouseClick(mode, Qt::LeftButton);
        return "done";
    }
};

TEST_P(PanelsServe, RealClientDrivesThePanels) {
    LoadBothPanels();
    std::string why;
    ASSERT_TRUE(ui::StartRemote("127.0.0.1:0", "bench", &why)) << why;
    ASSERT_GT(ui::RemotePort(), 0);

    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    std::string log;
    QEventLoop loop;
    QObject::connect(&client, &QProcess::readyReadStandardOutput, [&] {
        while (client.canReadLine()) {
            const std::string line = client.readLine().toStdString();
            log += line;
            const std::string prefix = "operator: ";
            if (line.rfind(prefix, 0) == 0) {
                std::string step = line.substr(prefix.size());
                while (!step.empty() && (step.back() == '\n' || step.back() == '\r')) step.pop_back();
                const std::string answer = Act(step);
                log += "  -> " + answer + "\n";
                client.write((answer + "\n").c_str());
            }
        }
    });
    QObject::connect(&client, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    client.start(QStringLiteral(PINWORK_SYSTEM_PYTHON),
                 {QStringLiteral(PINWORK_SCPI_CLIENTS), QStringLiteral("--client"),
                  QString::fromLatin1(GetParam()), QStringLiteral("--panels"),
                  QString::number(ui::RemotePort())});
    ASSERT_TRUE(client.waitForStarted()) << "cannot start " PINWORK_SYSTEM_PYTHON;
    loop.exec();
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished();
        FAIL() << "the client did not finish in 120 s:\n" << log;
    }
    log += client.readAll().toStdString();
    if (client.exitCode() == kSkipped) GTEST_SKIP() << log;
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0) << log;
    EXPECT_NE(log.find("all checks passed"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Clients, PanelsServe, ::testing::Values("pyvisa", "lxi"));

}  // namespace
