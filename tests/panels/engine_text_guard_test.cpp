// The second line behind the panel-file check: a panel's text documents read no file whatever
// their text names, and the built widgets are looked at again for what the check of the file
// refuses.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/ui/panel/panel_text_guard.h"

namespace {

// Counts the opens of one file while it lives.
class OpenWatch {
public:
    // Non-blocking, so that read() returns -1 once the queue is empty and opens() can end; a
    // blocking descriptor would hang there.
    explicit OpenWatch(const QString& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // The file must exist by now, and only opens after this line are seen, so a test writes
        // its file first and builds its panels afterwards.
        if (fd_ >= 0) inotify_add_watch(fd_, qPrintable(path), IN_OPEN);
    }
    ~OpenWatch() {
        if (fd_ >= 0) close(fd_);
    }
    bool valid() const { return fd_ >= 0; }
    // Reading empties the queue, so each call counts the opens since the call before it.
    int opens() {
        int n = 0;
        // Aligned because the bytes are read in place as inotify_event records; one read may bring
        // several.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                n += (e->mask & IN_OPEN) != 0;
                // A record is the fixed header plus `len` bytes of name, so the step has to be
                // worked out anew for each one.
                p += sizeof(inotify_event) + e->len;
            }
        }
        return n;
    }

private:
    int fd_;
};

// A panel of one label with `text`, laid out and painted.
struct Panel {
    // The label must be in the tree before the guard runs, since the guard is given only the root.
    // It must also run before grab(), which lays out and renders the panel without showing a
    // window: that is where an unguarded label would load what its text names.
    explicit Panel(const QString& text, bool guarded) {
        auto* layout = new QVBoxLayout(&root);
        label = new QLabel(text);
        label->setObjectName(QStringLiteral("caption"));
        layout->addWidget(label);
        if (guarded) ui::RefuseTextResources(&root);
        root.grab();
    }
    QWidget root;
    // Owned by `root` once the layout has taken it in; valid as long as the Panel lives.
    QLabel* label;
};

class TextResources : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        image_ = dir_.filePath(QStringLiteral("large.png"));
        // 300 pixels wide, so that the label's width tells whether the image was loaded: under 50
        // when refused, 300 or more when read.
        QImage large(300, 200, QImage::Format_RGB32);
        large.fill(Qt::red);
        ASSERT_TRUE(large.save(image_, "PNG"));
        alarm(30);   // a label that opens a FIFO would block: the test then ends, not hangs
    }
    // Without this the alarm would stay pending and could end a later test of the same process.
    void TearDown() override { alarm(0); }
    QTemporaryDir dir_;
    QString image_;
};

TEST_F(TextResources, AnImageFileIsNeitherOpenedNorShown) {
    OpenWatch watch(image_);
    ASSERT_TRUE(watch.valid());
    const QString text = QStringLiteral("<img src=\"%1\">").arg(image_);
    {
        Panel guarded(text, true);
        EXPECT_LT(guarded.label->sizeHint().width(), 50);
        EXPECT_EQ(watch.opens(), 0);
    }
    // The same label without the guard reads the file and takes its size: the test can tell.
    Panel open(text, false);
    EXPECT_GE(open.label->sizeHint().width(), 300);
    EXPECT_GE(watch.opens(), 1);
}

TEST_F(TextResources, NeitherAFifoNorADataUrlNorAStyleSheetIsRead) {
    const QString fifo = dir_.filePath(QStringLiteral("pipe"));
    // Opening a FIFO to read waits for a writer, and here there is none.
    ASSERT_EQ(mkfifo(qPrintable(fifo), 0600), 0);
    QImage large(300, 200, QImage::Format_RGB32);
    large.fill(Qt::blue);
    // This image lives in the text itself, so no file watch could notice it; only the label's size
    // shows whether it was decoded.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    large.save(&buffer, "PNG");
    const QString css = dir_.filePath(QStringLiteral("big.css"));
    QFile sheet(css);
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write("p { font-size: 150pt }");
    // Closing flushes the sheet to disk, so that the unguarded label below finds the whole rule.
    // The watch starts after this, leaving the test's own open uncounted.
    sheet.close();
    OpenWatch watch(css);

    Panel fromFifo(QStringLiteral("<img src=\"%1\">x").arg(fifo), true);
    EXPECT_LT(fromFifo.label->sizeHint().width(), 50) << "returns: the FIFO was not opened";
    Panel fromData(QStringLiteral("<img src=\"data:image/png;base64,%1\">")
                       .arg(QString::fromLatin1(png.toBase64())), true);
    EXPECT_LT(fromData.label->sizeHint().width(), 50);
    const QString linking = QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" "
                                           "href=\"%1\"></head><body><p>x</p></body></html>").arg(css);
    {
        Panel linked(linking, true);
        EXPECT_LT(linked.label->sizeHint().height(), 60) << "the sheet's 150 pt font is not applied";
        EXPECT_EQ(watch.opens(), 0);
    }
    // Even at 72 dots per inch 150 pt is 150 pixels, so a line in that font passes 100, while
    // ordinary text stays under the 60 asked of the guarded label.
    Panel open(linking, false);
    EXPECT_GE(open.label->sizeHint().height(), 100) << "without the guard the sheet is read";
    EXPECT_GE(watch.opens(), 1);
}

struct Given {
    const char* label;
    std::function<void(QWidget* root, QLabel* label)> give;
    const char* fault;   // a part of the fault; null for none
};

// Found by GoogleTest through the type's namespace; a failing case then prints its label and not
// raw bytes.
void PrintTo(const Given& c, std::ostream* os) { *os << c.label; }

// Each case changes one thing on the root or the label. Faults are matched in part, and most give
// the widget's name and the place, so a refusal for another reason fails the test.
// PlainLabelNamingAnImage passes because Qt's automatic format looks for tags only before the
// first line break: "Port" makes it plain text.
const Given kGiven[] = {
    {"Nothing", [](QWidget*, QLabel* l) { l->setText(QStringLiteral("<b>Port</b>")); }, nullptr},
    {"PlainLabelNamingAnImage",
     [](QWidget*, QLabel* l) { l->setText(QStringLiteral("Port\n<img src=\"pipe\">")); }, nullptr},
    {"RootStyleSheet",
     [](QWidget* r, QLabel*) { r->setStyleSheet(QStringLiteral("QLabel { background: url(pipe) }")); },
     "widget \"root\": its style sheet: url() loads a file"},
    {"HidingStyleSheet",
     [](QWidget*, QLabel* l) { l->setStyleSheet(QStringLiteral("opacity: 0")); },
     "widget \"caption\": its style sheet: the style property \"opacity\""},
    {"ToolTipImage",
     [](QWidget*, QLabel* l) { l->setToolTip(QStringLiteral("<b>x</b><img src=\"pipe\">")); },
     "widget \"caption\": its tool tip: <img> loads"},
    {"LabelImage",
     [](QWidget*, QLabel* l) { l->setText(QStringLiteral("<p><img src=\"pipe\"></p>")); },
     "widget \"caption\": its text: <img> loads"},
    {"RichFormatImage",
     [](QWidget*, QLabel* l) {
         // The same text as PlainLabelNamingAnImage, but with the format forced to rich the <img>
         // counts.
         l->setTextFormat(Qt::RichText);
         l->setText(QStringLiteral("Port\n<img src=\"pipe\">"));
     },
     "its text: <img> loads"},
    {"Markdown",
     [](QWidget*, QLabel* l) {
         l->setTextFormat(Qt::MarkdownText);
         l->setText(QStringLiteral("![x](pipe)"));
     },
     "Markdown text"},
};

class BuiltWidgets : public ::testing::TestWithParam<Given> {};

TEST_P(BuiltWidgets, WhatTheyHoldIsCheckedAgain) {
    // Never shown or painted: the check has only the widgets' properties to go by. Both get object
    // names because the faults quote them.
    QWidget root;
    root.setObjectName(QStringLiteral("root"));
    auto* label = new QLabel(&root);
    label->setObjectName(QStringLiteral("caption"));
    GetParam().give(&root, label);
    const QString fault = ui::PanelTextFault(&root);
    if (GetParam().fault == nullptr) {
        EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
    } else {
        EXPECT_TRUE(fault.contains(QString::fromUtf8(GetParam().fault))) << fault.toStdString();
    }
}

// The labels become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Widgets, BuiltWidgets, ::testing::ValuesIn(kGiven),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
