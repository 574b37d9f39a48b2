// The bus view's exports, offscreen on the bench: the chart data, the picture and the shown
// accesses written whole; a failed export (a full device, a size limit that cuts the picture)
// said in the window with the reason, and nothing left under the name.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "backends/temp_dir.h"
#include "bus_scene.h"
#include "bus_view_fixture.h"
#include "platform/bus/ui/bus_chart_widget.h"
#include "platform/bus/ui/bus_view.h"

namespace {

using bus_view_test::BusViewTest;
using bus_view_test::Slurp;

TEST_F(BusViewTest, ExportsTheChartDataThePictureAndTheShownAccesses) {
    view_->resize(900, 700);
    view_->show();
    bus_scene::SineTicks(4);
    view_->Refresh();
    TempDir dir;
    const QString base = QString::fromStdString(dir.path().string());
    QString error;
    ASSERT_TRUE(view_->ExportCsv(base + "/chart.csv", &error)) << error.toStdString();
    ASSERT_TRUE(view_->ExportPng(base + "/view.png", &error)) << error.toStdString();
    ASSERT_TRUE(view_->ExportVcd(base + "/shown.vcd", &error)) << error.toStdString();

    EXPECT_EQ(Slurp((base + "/chart.csv").toStdString()), SamplesCsv(view_->timeline().samples()));
    const QImage png((base + "/view.png"));
    EXPECT_EQ(png.size(), view_->size());
    const std::string vcd = Slurp((base + "/shown.vcd").toStdString());
    EXPECT_NE(vcd.find("$var wire 1"), std::string::npos);
    // One bus cycle per access, and the closing timestamp one after the last.
    EXPECT_NE(vcd.find("\n#" + std::to_string(view_->shown().size() + 1) + "\n"),
              std::string::npos);

    EXPECT_FALSE(view_->ExportCsv(base + "/no/such/dir.csv", &error));
    EXPECT_TRUE(error.contains(QLatin1String("no/such/dir.csv"))) << error.toStdString();
}

// The operator's own way: the export button, the file chosen in the dialog, and what the
// window then says. A full device is refused in the window with the reason, for each export.
TEST_F(BusViewTest, AFailedExportSaysWhyInTheWindow) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full here";
    view_->resize(900, 700);
    view_->show();
    bus_scene::SineTicks(2);
    view_->Refresh();
    for (const char* button : {"Export the chart's data as CSV",
                               "Export a picture of the window as PNG",
                               "Export the shown accesses as a VCD line trace"}) {
        SCOPED_TRACE(button);
        QAbstractButton* export_ = nullptr;
        for (QAbstractButton* b : view_->findChildren<QAbstractButton*>()) {
            if (b->accessibleName() == QLatin1String(button)) export_ = b;
        }
        ASSERT_NE(export_, nullptr);
        QStringList said;
        QTimer answer;
        // The dialog is given /dev/full; "replace it?" is answered yes; the message is read.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                // Typed into the name field as the operator would: selectFile on a dialog
                // that opens in the folder it was last given is not always taken.
                if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(QStringLiteral("/dev/full"));
                else
                    files->selectFile(QStringLiteral("/dev/full"));
                // Queued: what the accept opens runs its own loop, in which this timer must fire.
                QMetaObject::invokeMethod(files, &QDialog::accept, Qt::QueuedConnection);
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (box->text().contains(QLatin1String("replace"))) {
                    QMetaObject::invokeMethod(box->button(QMessageBox::Yes),
                                              &QAbstractButton::click, Qt::QueuedConnection);
                } else {
                    said << box->text();
                    box->close();
                }
            }
        });
        answer.start(10);
        export_->click();
        answer.stop();
        ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
        EXPECT_TRUE(said[0].contains(QLatin1String("/dev/full"))) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QString::fromUtf8(std::strerror(ENOSPC))))
            << said[0].toStdString();
    }
}

// A picture cut off by a size limit is no picture: refused with EFBIG, nothing left under the
// name. The limit is set in this process and put back at once: a forked child of a process
// with Qt's threads (the file dialog's) may hang on a lock one of them held.
TEST_F(BusViewTest, APictureCutByASizeLimitIsRefusedAndRemoved) {
    view_->resize(900, 700);
    view_->show();
    bus_scene::SineTicks(2);
    view_->Refresh();
    TempDir dir;
    const QString target = QString::fromStdString((dir.path() / "view.png").string());
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    ASSERT_TRUE(old.rlim_max == RLIM_INFINITY || old.rlim_max > 4096);
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old;
    lim.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    QString said;
    const bool ok = view_->ExportPng(target, &said);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(said.contains(target)) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromUtf8(std::strerror(EFBIG)))) << said.toStdString();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a cut picture or its part was left";
    QString error;
    ASSERT_TRUE(view_->ExportPng(target, &error)) << error.toStdString();
    EXPECT_GT(std::filesystem::file_size(target.toStdString()), 4096u) << "the limit cut it";
}

}  // namespace
