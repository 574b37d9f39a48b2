// The real selection panel off the bench: the hint line says where the addresses came from
// (a closed BIOS data area, a made-up kernel port list in a temporary directory), and a
// chosen port with no address gets the reason below the pop-up's message. With
// PINWORK_TEST_PNG_DIR set, the panel is also saved there as selection_real_ports.png.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QDir>
#include <QLabel>
#include <QWidget>

#include "app/pinwork.h"
#include "panel/controls.h"
#include "app_fixture.h"
#include "backends/temp_dir.h"
#include "platform/io/kernel_ports.h"

namespace {

class RealPortsPanel : public AppTest {
protected:
    void UseKernelList(unsigned base) {
        const std::filesystem::path p = dir.path() / "proc" / "parport0";
        std::filesystem::create_directories(p);
        std::ofstream(p / "base-addr") << base << "\t0\n";
        const NamedPort none[2];
        KernelBackedWords w = KernelBackedBiosWords(DevMemSource((dir.path() / "no-mem").string()),
                                                    (dir.path() / "proc").string(), none);
        SetPhysicalMemorySource(std::move(w.read), std::move(w.origin));
    }
    QString HintText() const {
        char text[1024] = {};
        EXPECT_EQ(GetCtrlAttribute(App.SelectionPanel, SELECT_HINT, ATTR_TEXT, text, sizeof text),
                  UI_OK);
        return QString::fromUtf8(text);
    }
    TempDir dir;
};

TEST_F(RealPortsPanel, TheHintLineSaysTheAddressesCameFromTheKernelAndWhy) {
    UseKernelList(0xD010);
    ::testing::internal::CaptureStderr();
    LoadBothPanels();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(IntOf(App.SelectionPanel, SELECT_LPT1_ADDR), 0xD010);
    EXPECT_EQ(AttrOf(App.SelectionPanel, SELECT_LPT2_ADDR, ATTR_DIMMED), 1);
    const QString hint = HintText();
    EXPECT_TRUE(hint.startsWith("The BIOS data area cannot be read (cannot open ")) << hint.toStdString();
    EXPECT_TRUE(hint.contains("LPT1 (D010h, /dev/parport0) is from the kernel's port list."))
        << hint.toStdString();

    // What a person sees: the label of the panel shows the same text, whole.
    QWidget* panel = ui_testing::PanelWidget(App.SelectionPanel);
    ASSERT_NE(panel, nullptr);
    const auto labels = panel->findChildren<QLabel*>(QStringLiteral("hint"));
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), hint);
    EXPECT_TRUE(labels[0]->isVisible());
    EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
    if (const char* out = std::getenv("PINWORK_TEST_PNG_DIR")) {
        panel->adjustSize();
        EXPECT_TRUE(panel->grab().save(QDir(out).filePath("selection_real_ports.png")));
    }

    ui_testing::OperatorSetValue(App.SelectionPanel, SELECT_PORT, 1);
    ASSERT_EQ(popups_.size(), 1u);
    EXPECT_EQ(popups_[0].first, "Configuration error");
    EXPECT_EQ(popups_[0].second.rfind("Selected port doesn't exist\n\nThe BIOS data area cannot be "
                                      "read (", 0),
              0u) << popups_[0].second;
}

// On the bench the hint keeps the panel file's words.
TEST_F(RealPortsPanel, OnTheBenchTheHintIsThePanelFilesOwn) {
    LoadBothPanels();
    EXPECT_EQ(HintText().toStdString(),
              "A dimmed address is a port the BIOS does not record. Choosing a port that exists "
              "opens the operator panel.");
    char small[8];
    EXPECT_EQ(GetCtrlAttribute(App.SelectionPanel, SELECT_HINT, ATTR_TEXT, small, sizeof small),
              UI_ERR_TRUNCATED);
    EXPECT_STREQ(small, "A dimme");
    EXPECT_EQ(SetCtrlAttribute(App.SelectionPanel, SELECT_LPT1_ADDR, ATTR_TEXT, "x"),
              UI_ERR_ATTRIBUTE) << "a numeric has no text attribute";
}

}  // namespace
