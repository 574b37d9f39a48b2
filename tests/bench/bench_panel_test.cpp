// The bench window, offscreen: its switches reach the board, its readouts follow the board.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <memory>

#include "bench/bench.h"
#include "bench/ui/bench_panel.h"
#include "platform/start/backend_plugin.h"
#include "spi/spi_lines.h"

namespace {

// One application for the whole run, ended before the process exits (Qt's own globals go
// away at exit, and an application object outliving them crashes).
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[18] = "bench_panel_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};
[[maybe_unused]] ::testing::Environment* const kQt =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

template <typename T>
T* Find(QWidget* panel, const QString& accessibleName) {
    for (T* w : panel->findChildren<T*>()) {
        if (w->accessibleName() == accessibleName) return w;
    }
    ADD_FAILURE() << "no control named " << accessibleName.toStdString();
    return nullptr;
}

// Shifts `code` into the board's DAC the way the bus does, straight on the data lines.
void LatchDac(bench::Board& board, int code) {
    constexpr std::uint8_t kIdle = SPI_ADC_CS | SPI_DAC_CS, kSelected = SPI_ADC_CS;
    board.WriteData(kIdle);
    board.WriteData(kSelected);
    for (int i = 11; i >= 0; --i) {
        const std::uint8_t mosi = ((code >> i) & 1) ? SPI_MOSI : 0;
        board.WriteData(kSelected | mosi);
        board.WriteData(kSelected | mosi | SPI_CLK);
    }
    board.WriteData(kIdle);
}

class BenchPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel.reset(bench::CreateBenchPanel(board));
    }
    bench::Board board;
    std::unique_ptr<QWidget> panel;
};

TEST_F(BenchPanelTest, StatusSwitchesDriveTheBoardPins) {
    const struct {
        int pin;
        const char* name;
    } kSwitches[] = {{10, "ACK"}, {11, "BUSY"}, {12, "PAPER END"}, {13, "SELECT"}};
    for (const auto& s : kSwitches) {
        SCOPED_TRACE(s.pin);
        auto* button = Find<QAbstractButton>(
            panel.get(), QStringLiteral("Drive pin %1 %2 high").arg(s.pin).arg(s.name));
        auto* lamp = Find<QWidget>(panel.get(),
                                   QStringLiteral("Pin %1 %2 level").arg(s.pin).arg(s.name));
        ASSERT_TRUE(button && lamp);
        EXPECT_FALSE(board.PinLevel(s.pin));
        button->click();
        EXPECT_TRUE(board.PinLevel(s.pin));
        EXPECT_TRUE(lamp->property("level").toBool());
        button->click();
        EXPECT_FALSE(board.PinLevel(s.pin));
        EXPECT_FALSE(lamp->property("level").toBool());
    }
    // A level set elsewhere (start-up options) shows on the switch.
    board.SetStatusPin(12, true);
    bench::RefreshBenchPanel(panel.get());
    EXPECT_TRUE(Find<QAbstractButton>(panel.get(), "Drive pin 12 PAPER END high")->isChecked());
}

TEST_F(BenchPanelTest, DacReadoutFollowsTheBoard) {
    auto* volts = panel->findChild<QLabel*>("dacVolts");
    auto* code = panel->findChild<QLabel*>("dacCode");
    ASSERT_TRUE(volts && code);
    EXPECT_EQ(volts->text(), "0.0000 V");
    LatchDac(board, 0x800);
    bench::RefreshBenchPanel(panel.get());
    EXPECT_EQ(volts->text(), "1.2500 V");
    EXPECT_EQ(code->text(), "2048  (0x800)");
    LatchDac(board, 0xFFF);
    bench::RefreshBenchPanel(panel.get());
    EXPECT_EQ(volts->text(), "2.4994 V");
    EXPECT_EQ(code->text(), "4095  (0xFFF)");
}

// Shown, the window follows the board by itself.
TEST_F(BenchPanelTest, RefreshesLiveWhileShown) {
    panel->show();
    auto* lamp = Find<QWidget>(panel.get(), "Pin 9 D7 (DAC CS) level");
    ASSERT_TRUE(lamp);
    EXPECT_FALSE(lamp->property("level").toBool());
    board.WriteData(0x80);
    QElapsedTimer clock;
    clock.start();
    while (!lamp->property("level").toBool() && clock.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(lamp->property("level").toBool());
    panel->close();  // closing only hides it
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(BenchPanelTest, AdcInputAndFaultReachTheBoard) {
    auto* spin = Find<QDoubleSpinBox>(panel.get(), "ADC fixed input voltage");
    auto* loopback = Find<QRadioButton>(panel.get(), "ADC input from the DAC output");
    auto* fault = Find<QComboBox>(panel.get(), "ADC fault");
    ASSERT_TRUE(spin && loopback && fault);
    EXPECT_TRUE(loopback->isChecked());
    spin->setValue(1.75);
    EXPECT_FALSE(board.adcLoopback());
    EXPECT_EQ(board.AdcInputVolts(), 1.75);
    loopback->click();
    EXPECT_TRUE(board.adcLoopback());
    fault->setCurrentIndex(fault->findData(static_cast<int>(bench::AdcFault::kDead)));
    EXPECT_EQ(board.adcFault(), bench::AdcFault::kDead);
    fault->setCurrentIndex(fault->findData(static_cast<int>(bench::AdcFault::kAbsent)));
    EXPECT_EQ(board.adcFault(), bench::AdcFault::kAbsent);
}

// The panel program opens the window through the engine's plug-in seam when --bench is chosen,
// at the right of the screen, clear of the program's panels at the top left.
TEST(BenchWindow, OpensForTheBenchOptionAtTheRightOfTheScreen) {
    const QWidgetList before = QApplication::topLevelWidgets();
    OpenBackendWindow("--direct-io");
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before.size()) << "no window of its own";
    OpenBackendWindow("--bench");
    std::unique_ptr<QWidget> opened;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!before.contains(w)) opened.reset(w);
    }
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_NE(opened->findChild<QLabel*>(), nullptr);
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_GT(opened->frameGeometry().center().x(), free.center().x());
}

// Opened at start beside the program's panel, the bench window asks the window manager not to
// give it the keyboard (the offscreen platform activates every window it shows, so the
// request itself is what is checked); asked for again (Ctrl+B), it takes the keyboard.
TEST(BenchWindow, FirstOpensWithoutTheKeyboardThenTakesItWhenAskedAgain) {
    QWidget panel;
    panel.setWindowTitle(QStringLiteral("program panel"));
    panel.resize(200, 100);
    panel.show();
    QApplication::setActiveWindow(&panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    const QWidgetList before = QApplication::topLevelWidgets();
    OpenBackendWindow("--bench");
    std::unique_ptr<QWidget> opened;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!before.contains(w)) opened.reset(w);
    }
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_TRUE(opened->testAttribute(Qt::WA_ShowWithoutActivating));
    QApplication::setActiveWindow(&panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    opened->close();
    OpenBackendWindow("--bench");
    EXPECT_TRUE(opened->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(opened.get()));
}

// The lamp's pixels in `image` (the grabbed panel) of the lit and of the dark colour.
struct LampPixels {
    int lit = 0;
    int dark = 0;
};
LampPixels CountLampPixels(const QImage& image, double ratio, QWidget* panel, QWidget* lamp) {
    const QColor lit(60, 220, 70), dark(45, 70, 50);
    const QRect area(lamp->mapTo(panel, QPoint(0, 0)) * ratio, lamp->size() * ratio);
    LampPixels n;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb rgb = image.pixel(x, y);
            n.lit += rgb == lit.rgb() ? 1 : 0;
            n.dark += rgb == dark.rgb() ? 1 : 0;
        }
    }
    return n;
}

// The window as drawn: each pin's lamp lit (bright green) for a high level and dark for a
// low one. With PINWORK_SHOT_DIR set, leaves the picture there.
TEST_F(BenchPanelTest, RendersEachLampLitForAHighPin) {
    board.WriteData(0x5A);
    board.WriteControl(0x05);
    board.SetStatusPin(11, true);
    LatchDac(board, 0x666);
    board.WriteData(0x3A);
    bench::RefreshBenchPanel(panel.get());
    panel->adjustSize();
    const QPixmap shot = panel->grab();
    ASSERT_FALSE(shot.isNull());
    if (const QByteArray dir = qgetenv("PINWORK_SHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + "/bench_panel.png"));
    }
    const QImage image = shot.toImage();
    // Data 0x3A; control 0x05, in which STROBE, AUTOFEED and SELECT IN are inverted at their
    // pins; pin 11 driven high; pin 15 pulled high with the ADC never selected.
    const struct {
        int pin;
        bool high;
    } kPins[] = {{2, false}, {3, true},   {4, false},  {5, true},   {6, true},  {7, true},
                 {8, false}, {9, false},  {1, false},  {14, true},  {16, true}, {17, true},
                 {10, false}, {11, true}, {12, false}, {13, false}, {15, true}};
    for (const auto& p : kPins) {
        SCOPED_TRACE(p.pin);
        QWidget* lamp = nullptr;
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            const QString name = w->accessibleName();
            if (name.startsWith(QStringLiteral("Pin %1 ").arg(p.pin)) && name.endsWith(" level")) {
                lamp = w;
            }
        }
        ASSERT_NE(lamp, nullptr);
        // A filled dot of one colour or the other, never both.
        const LampPixels n = CountLampPixels(image, shot.devicePixelRatio(), panel.get(), lamp);
        EXPECT_GT(p.high ? n.lit : n.dark, 50);
        EXPECT_EQ(p.high ? n.dark : n.lit, 0);
    }
}

}  // namespace
