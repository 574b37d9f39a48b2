// The engine's care of the program's windows: where a panel first opens, the key that shows
// a backend's window again, and the program's icon.
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "fixture_panels.h"
#include "platform/start/backend_plugin.h"
#include "platform/ui.h"
#include "platform/ui/panel/ui_engine.h"
#include "platform/ui/ui_testing.h"

namespace {

int windowOpened = 0;

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        ui_testing::Application();
        ASSERT_TRUE(dir_.isValid());
        WriteFile(dir_, "Fixture.uir", FixturePanelXml());
        ui_testing::SetPanelSearchDirs({dir_.path().toStdString()});
        RegisterBackendWindow("--windowed", [] { ++windowOpened; });
        windowOpened = 0;
    }
    void TearDown() override {
        ui::BackendWithWindow().clear();
        ui_testing::ResetEngine();
    }
    // Loads the fixture, shows it and makes it the active window.
    int ShowActivePanel() {
        const int panel = LoadPanel(0, "Fixture.uir", 1);
        EXPECT_GT(panel, 0);
        DisplayPanel(panel);
        QWidget* root = ui_testing::PanelWidget(panel);
        QApplication::setActiveWindow(root);
        EXPECT_TRUE(QTest::qWaitForWindowActive(root));
        return panel;
    }
    QTemporaryDir dir_;
};

TEST_F(Windows, CtrlBOnAPanelShowsTheBackendsWindowAgain) {
    ui::BackendWithWindow() = "--windowed";
    const int panel = ShowActivePanel();
    QTest::keyClick(ui_testing::PanelWidget(panel), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(windowOpened, 1);
    QTest::keyClick(ui_testing::PanelWidget(panel), Qt::Key_B);
    EXPECT_EQ(windowOpened, 1) << "B alone is no shortcut";
}

// At start the backend's window waits for the program's first panel to be painted, and opens
// once, from the event loop, after that paint.
TEST_F(Windows, TheBackendsWindowOpensOnceAfterTheFirstPanelIsPainted) {
    bool panelPainted = false;
    bool paintedBeforeOpening = false;
    RegisterBackendWindow("--windowed", [&] {
        ++windowOpened;
        paintedBeforeOpening = panelPainted;
    });
    ui::OpenBackendWindowAfterFirstPaint("--windowed");
    QCoreApplication::processEvents();
    EXPECT_EQ(windowOpened, 0) << "nothing painted yet";

    const int panel = LoadPanel(0, "Fixture.uir", 1);
    ASSERT_GT(panel, 0);
    QWidget* root = ui_testing::PanelWidget(panel);
    struct PaintSeen : QObject {
        bool* seen;
        explicit PaintSeen(bool* s) : seen(s) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) *seen = true;
            return false;
        }
    } paintSeen(&panelPainted);
    root->installEventFilter(&paintSeen);
    DisplayPanel(panel);
    EXPECT_TRUE(QTest::qWaitFor([] { return windowOpened > 0; }));
    EXPECT_EQ(windowOpened, 1);
    EXPECT_TRUE(paintedBeforeOpening);

    root->repaint();
    HidePanel(panel);
    DisplayPanel(panel);
    QCoreApplication::processEvents();
    EXPECT_EQ(windowOpened, 1) << "only after the first paint";
    root->removeEventFilter(&paintSeen);
    RegisterBackendWindow("--windowed", [] { ++windowOpened; });
}

TEST_F(Windows, WithoutABackendWindowCtrlBDoesNothing) {
    const int panel = ShowActivePanel();
    QTest::keyClick(ui_testing::PanelWidget(panel), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(windowOpened, 0);
}

TEST_F(Windows, APanelFirstOpensAtTheTopLeftThenStaysWhereItWasPut) {
    const int panel = LoadPanel(0, "Fixture.uir", 1);
    ASSERT_GT(panel, 0);
    QWidget* root = ui_testing::PanelWidget(panel);
    root->move(300, 200);
    DisplayPanel(panel);
    const QPoint topLeft = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
    EXPECT_EQ(root->pos(), topLeft);

    root->move(topLeft + QPoint(50, 40));  // the user moves it, closes and reopens it
    HidePanel(panel);
    DisplayPanel(panel);
    EXPECT_EQ(root->pos(), topLeft + QPoint(50, 40));
}

TEST(ProgramIcon, IsTheConnectorDrawing) {
    ui_testing::Application();
    const QIcon icon = ui::ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(64).toImage();
    ASSERT_FALSE(image.isNull());
    // The drawing's blue ground at its centre top, the metal shell above the insulator, a
    // gold pin in the top row.
    EXPECT_EQ(image.pixelColor(32, 6), QColor(0x1f, 0x5f, 0x8b));
    const QColor shell = image.pixelColor(32, 27);
    EXPECT_GT(shell.lightness(), 200);
    EXPECT_LT(std::abs(shell.red() - shell.blue()), 16) << "grey";
    const QColor pin = image.pixelColor(32, 36);
    EXPECT_GT(pin.red(), pin.blue() + 60) << "gold";
}

// The window icon is carried as PNGs rendered from resources/pinwork.svg; each size must be
// the SVG's own drawing at that size (scripts/render-icon.sh renders them again after the
// drawing changes).
TEST(ProgramIcon, EachSizeIsTheSvgDrawnAtThatSize) {
    ui_testing::Application();
    const QIcon icon = ui::ProgramIcon();
    const QIcon svg(QStringLiteral(PINWORK_RESOURCE_DIR "/pinwork.svg"));
    ASSERT_FALSE(svg.isNull()) << "the SVG icon plug-in (libqt6svg6) is needed to compare";
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const QImage carried = icon.pixmap(QSize(size, size), 1.0).toImage()
                                   .convertToFormat(QImage::Format_ARGB32);
        const QImage drawn = svg.pixmap(QSize(size, size), 1.0).toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(carried.size(), QSize(size, size));
        ASSERT_EQ(drawn.size(), QSize(size, size));
        int worst = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb a = carried.pixel(x, y);
                const QRgb b = drawn.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        EXPECT_LE(worst, 1) << "rendered from another drawing: run scripts/render-icon.sh";
    }
}

}  // namespace
