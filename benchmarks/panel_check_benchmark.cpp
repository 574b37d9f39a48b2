// The panel-file check on 4 MiB files made to be slow to check, and the first paint of panels
// at the limits of what the check accepts (rich text nested, tables in tables, the most
// elements of rich text, the most characters of text, the most widgets), offscreen:
//   QT_QPA_PLATFORM=offscreen build/default/bin/panel_check_benchmarks
// BM_BareLabelTables shows why tables may nest only two deep: a bare QLabel, not checked,
// with tables nested 1 to 5 deep.
#include <benchmark/benchmark.h>

#include <string>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/ui.h"
#include "platform/ui/panel/panel_file.h"
#include "platform/ui/panel/panel_schema.h"
#include "platform/ui/panel/panel_schema_text.h"
#include "platform/ui/ui_testing.h"

namespace {

std::string Repeat(const std::string& unit, std::size_t count) {
    std::string s;
    s.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) s += unit;
    return s;
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n"
    "<widget class=\"QWidget\" name=\"Panel\">\n<layout class=\"QGridLayout\" name=\"grid\">\n";
const std::string kTail = "</layout>\n</widget>\n</ui>\n";

std::string Label(int index, const std::string& props) {
    return "<item row=\"" + std::to_string(index % 50) + "\" column=\"" + std::to_string(index / 50) +
           "\"><widget class=\"QLabel\" name=\"l" + std::to_string(index) + "\">" + props +
           "</widget></item>\n";
}

std::string TextLabel(int index, const std::string& text, bool wrap = true) {
    std::string props = "<property name=\"text\"><string>" + Escaped(text) + "</string></property>";
    if (wrap) props += "<property name=\"wordWrap\"><bool>true</bool></property>";
    return Label(index, props);
}

std::string Fill(std::string body, std::size_t bytes) {
    std::string xml = kHead + body + kTail;
    if (xml.size() < bytes) xml.insert(xml.find("<ui"), "<!--" + std::string(bytes - xml.size() - 7, ' ') + "-->");
    return xml;
}

// --- the check on 4 MiB files ---

constexpr std::size_t kFourMiB = ui::kMaxPanelFileBytes;

std::string HostileFile(int which) {
    switch (which) {
    case 0: {   // one element with as many attributes as fit
        std::string xml = "<ui><widget class=\"QWidget\" name=\"w\"";
        for (int i = 0; xml.size() < kFourMiB - 40; ++i) xml += " a" + std::to_string(i) + "=\"\"";
        return xml + "/></ui>";
    }
    case 1: {   // elements with 32 attributes each
        std::string attrs;
        for (int i = 0; i < 32; ++i) attrs += " a" + std::to_string(i) + "=\"1\"";
        std::string xml = kHead;
        while (xml.size() < kFourMiB - 400) xml += "<item" + attrs + "/>";
        return xml + kTail;
    }
    case 2:   // elements up to the element cap and past it
        return "<ui><widget class=\"QWidget\" name=\"w\">" +
               Repeat("<zorder>z</zorder>", (kFourMiB - 100) / 18) + "</widget></ui>";
    case 3:   // a valid panel, the rest a comment: accepted
        return Fill(TextLabel(0, "Port"), kFourMiB);
    case 4: {   // properties up to the element cap, no text: accepted
        std::string props = Repeat("<property name=\"enabled\"><bool>true</bool></property>", 33000);
        return Fill(Label(0, props), kFourMiB);
    }
    case 5: {   // labels of text past the cap on all the text of a file
        std::string body;
        for (int i = 0; body.size() < kFourMiB - 1000; ++i) body += TextLabel(i % 2000, std::string(100, 'x'));
        return kHead + body + kTail;
    }
    case 6: {   // rich text past the element cap, in long labels
        std::string body;
        for (int i = 0; body.size() < kFourMiB - 20000; ++i) body += TextLabel(i, "<html>" + Repeat("<b>x</b>", 1100));
        return kHead + body + kTail;
    }
    default: {   // a style sheet of many rules, in labels, to the cap on all text
        std::string body;
        for (int i = 0; body.size() < kFourMiB - 20000; ++i) {
            body += Label(i, "<property name=\"styleSheet\"><string>" +
                                 Repeat("QLabel { color: red; border: 1px solid rgb(1,2,3) }", 100) +
                                 "</string></property>");
        }
        return kHead + body + kTail;
    }
    }
}

const char* const kHostile[] = {"attributes in one element", "elements of 32 attributes",
                                "100001 elements",           "accepted: padded with a comment",
                                "accepted: 99000 elements",  "20000 characters of text",
                                "elements of rich text",     "style sheets"};

void BM_CheckFourMiB(benchmark::State& state) {
    const std::string file = HostileFile(static_cast<int>(state.range(0)));
    const QByteArray bytes = QByteArray::fromStdString(file);
    QString fault;
    bool ok = false;
    for (auto _ : state) {
        ok = ui::CheckPanelXml(bytes, &fault);
        benchmark::DoNotOptimize(ok);
    }
    state.SetLabel(std::string(kHostile[state.range(0)]) + (ok ? ": accepted" : ": " + fault.left(60).toStdString()));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_CheckFourMiB)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// --- the first paint of panels at the limits ---

std::string LimitPanel(int which) {
    using namespace ui;
    switch (which) {
    case 0: {   // tables nested two deep: the most table cells, the most elements (16 x 6 + 1 + 1 + 402)
        const std::string unit = "<table><tr><td><table><tr><td>x</td></tr></table></td></tr></table>";
        return kHead + TextLabel(0, "<html>" + Repeat(unit, 16)) +
               TextLabel(1, "<html>" + Repeat("<b>x</b>", 402)) + kTail;
    }
    case 1: {   // spans nested 16 deep, the most elements
        const std::string unit = Repeat("<span>", 15) + "x" + Repeat("</span>", 15);
        return kHead + TextLabel(0, "<html>" + Repeat(unit, 33)) + kTail;
    }
    case 2: {   // table cells of the widest span, the most cells and elements
        const std::string row = "<tr><td colspan=\"4\" rowspan=\"4\">x y z</td></tr>";
        return kHead + TextLabel(0, "<html><table>" + Repeat(row, 32)) +
               TextLabel(1, "<html>" + Repeat("<b>x</b>", 433)) + kTail;
    }
    case 3: {   // the most characters of plain text, in two labels
        std::string words = Repeat("word ", 2000);
        return kHead + TextLabel(0, words) + TextLabel(1, words) + kTail;
    }
    case 4: {   // the most widgets: the top-level widget, its layout and 998 labels
        std::string body;
        for (int i = 0; i < 998; ++i) body += TextLabel(i, "0123456789", false);
        return kHead + body + kTail;
    }
    case 5: {   // the most elements of rich text spread over 500 labels
        std::string body;
        for (int i = 0; i < 500; ++i) body += TextLabel(i, "<b>ab</b>", false);
        return kHead + body + kTail;
    }
    default: {   // all at once: the most widgets, table cells, elements and characters
        const std::string row = "<tr><td colspan=\"4\" rowspan=\"4\">x y z</td></tr>";
        std::string body = TextLabel(0, "<html><table>" + Repeat(row, 32)) +
                           TextLabel(1, "<html>" + Repeat("<b>x</b>", 433));
        for (int i = 2; i < 998; ++i) body += TextLabel(i, "0123456789", false);
        return kHead + body + kTail;
    }
    }
}

const char* const kLimits[] = {"tables nested 2, 32 cells, 500 elements",
                               "spans nested 16, 500 elements",
                               "32 cells spanning 4 x 4, 500 elements",      "20000 characters of text",
                               "1000 widgets",                   "500 rich labels",
                               "all the limits at once"};

// From the panel shown to its first paint done (its layout and every text laid out).
void BM_FirstPaintAtTheLimits(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Limit.uir"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the panel file");
        return;
    }
    file.write(QByteArray::fromStdString(LimitPanel(static_cast<int>(state.range(0)))));
    file.close();
    for (auto _ : state) {
        state.PauseTiming();
        const int panel = LoadPanel(0, qPrintable(path), 1);
        if (panel < 0) {
            state.SkipWithError("the panel was refused");
            break;
        }
        state.ResumeTiming();
        DisplayPanel(panel);
        benchmark::DoNotOptimize(ui_testing::PanelWidget(panel)->grab());
        state.PauseTiming();
        ui_testing::ResetEngine();
        state.ResumeTiming();
    }
    state.SetLabel(kLimits[state.range(0)]);
}
BENCHMARK(BM_FirstPaintAtTheLimits)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// The same with the load: from the file read to the first paint.
void BM_LoadAndFirstPaintAtTheLimits(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Limit.uir"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the panel file");
        return;
    }
    file.write(QByteArray::fromStdString(LimitPanel(static_cast<int>(state.range(0)))));
    file.close();
    for (auto _ : state) {
        const int panel = LoadPanel(0, qPrintable(path), 1);
        if (panel < 0) {
            state.SkipWithError("the panel was refused");
            break;
        }
        DisplayPanel(panel);
        benchmark::DoNotOptimize(ui_testing::PanelWidget(panel)->grab());
        state.PauseTiming();
        ui_testing::ResetEngine();
        state.ResumeTiming();
    }
    state.SetLabel(kLimits[state.range(0)]);
}
BENCHMARK(BM_LoadAndFirstPaintAtTheLimits)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// A bare label, no check: tables nested `depth` deep, once.
void BM_BareLabelTables(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const QString text = QStringLiteral("<html>") +
                         QString::fromStdString(Repeat("<table><tr><td>", depth) + "x" +
                                                Repeat("</td></tr></table>", depth));
    for (auto _ : state) {
        QLabel label(text);
        label.show();
        benchmark::DoNotOptimize(label.grab());
    }
}
BENCHMARK(BM_BareLabelTables)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform's notes on every window shown are not the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    ui_testing::Application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
