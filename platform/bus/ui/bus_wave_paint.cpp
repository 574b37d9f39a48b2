// The waveform's drawing: the line rows at pin level, the time axis and the decoded words.
#include "platform/bus/ui/bus_wave_widget.h"

#include <algorithm>
#include <vector>

#include <QPainter>
#include <QScrollBar>

#include "platform/bus/ui/bus_wave_layout.h"
#include "port/spp_lines.h"
#include "spi/spi_lines.h"

using bus_wave::kAxisHeight;
using bus_wave::kLabelWidth;
using bus_wave::kMargin;
using bus_wave::kRowCount;
using bus_wave::kRowHeight;
using bus_wave::kWordRowHeight;
using bus_wave::RowTop;

namespace {

// What this bench wires to a bus line, as the bench panel names it.
const char* RoleOf(const SppLine& line) {
    // The register is compared before the mask, since a mask names a bit only within its own
    // register. Every path returns a real string, so Rows() can test the first character for "no
    // role".
    if (line.reg == SPP_STATUS) return line.mask == SPI_MISO ? "ADC DOUT" : "";
    if (line.reg != SPP_DATA) return "";
    switch (line.mask) {
    case SPI_ADC_CS: return "ADC CS";
    case SPI_CLK: return "SPI CLK";
    case SPI_MOSI: return "DAC DIN";
    case SPI_DAC_CS: return "DAC CS";
    default: return "";
    }
}

// One drawn row with its label already composed, so that repainting does not build the text again.
struct Row {
    SppLine line;
    QString label;  // "6  D4 ADC CS"
};

// The data lines, the bus input, the other status lines, the control lines.
const std::vector<Row>& Rows() {
    // Built on the first call and kept. A row's index here is its place on screen, so labels,
    // levels and sample dots must all take their row from this list and not from the order of
    // SPP_LINES.
    static const std::vector<Row> rows = [] {
        std::vector<Row> out;
        auto add = [&](const SppLine& l) {
            QString label = QStringLiteral("%1  %2").arg(l.pin, 2).arg(QLatin1String(l.signal));
            if (*RoleOf(l)) label += QLatin1Char(' ') + QLatin1String(RoleOf(l));
            out.push_back(Row{l, label});
        };
        auto rank = [](const SppLine& l) {
            if (l.reg == SPP_DATA) return 0;
            if (l.reg == SPP_STATUS) return l.mask == SPI_MISO ? 1 : 2;
            return 3;
        };
        // One pass per rank keeps the order of SPP_LINES within a rank. A line whose rank lay
        // outside 0 to 3 would be dropped, and the callers' loops up to kRowCount would then index
        // past the end.
        for (int r = 0; r < 4; ++r) {
            for (const SppLine& l : SPP_LINES) {
                if (rank(l) == r) add(l);
            }
        }
        return out;
    }();
    return rows;
}

// -1 unknown, else the pin level.
int PinLevel(const SppLine& line, const BusLevels& l) {
    // Both stay zero for a register outside the cases below, which makes the level unknown.
    std::uint8_t bits = 0;
    std::uint8_t known = 0;
    switch (line.reg) {
    case SPP_DATA:
        bits = l.data;
        known = l.dataKnown;
        break;
    case SPP_STATUS:
        bits = l.status;
        known = l.statusKnown;
        break;
    case SPP_CONTROL:
        bits = l.control;
        known = l.controlKnown;
        break;
    }
    if ((known & line.mask) == 0) return -1;
    const bool set = (bits & line.mask) != 0;
    // On an inverted line a set register bit is a low pin: set and inverted gives 0, clear and
    // inverted gives 1.
    return set != line.inverted ? 1 : 0;
}

// Code 10 becomes "0x00A  10" followed by its volts: three upper-case hex digits, then decimal,
// then four decimals.
QString WordText(const BusFrame& f) {
    return QStringLiteral("0x%1  %2  %3 V")
        .arg(QString::number(f.code, 16).toUpper().rightJustified(3, QLatin1Char('0')))
        .arg(f.code)
        .arg(f.Volts(), 0, 'f', 4);
}

}  // namespace

// Stripes and labels are painted first over the full width, then the plot is clipped to the right
// of the label column and drawn from the current scroll position and scale.
void BusWaveWidget::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setFont(font());
    const QColor text = palette().color(QPalette::Text);
    for (int i = 0; i < kRowCount; ++i) {
        if (i % 2 == 1)
            p.fillRect(0, RowTop(i), viewport()->width(), kRowHeight,
                       palette().color(QPalette::AlternateBase));
        p.setPen(text);
        p.drawText(QRect(kMargin, RowTop(i), kLabelWidth - 2 * kMargin, kRowHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, Rows()[static_cast<std::size_t>(i)].label);
    }
    const int words = RowTop(kRowCount);
    p.drawText(QRect(kMargin, words, kLabelWidth, kWordRowHeight), Qt::AlignVCenter,
               tr("DAC words"));
    p.drawText(QRect(kMargin, words + kWordRowHeight, kLabelWidth, kWordRowHeight),
               Qt::AlignVCenter, tr("ADC words"));
    // The drawing methods below use timeline_ unchecked, so this return must stay ahead of them.
    if (timeline_ == nullptr || range_.size() == 0) {
        p.drawText(QRect(kLabelWidth, 0, viewport()->width() - kLabelWidth, words), Qt::AlignCenter,
                   tr("No port accesses yet: choose a port, and the lines appear here."));
        return;
    }
    const BusRange visible = Visible();
    // X() gives positions left of the plot for accesses scrolled out of view, such as the start of
    // a word that is only partly visible. Without the clip these would paint over the labels.
    p.setClipRect(QRect(kLabelWidth, 0, viewport()->width() - kLabelWidth, viewport()->height()));
    DrawAxis(p, visible);
    DrawLines(p, visible);
    DrawWords(p, visible);
}

void BusWaveWidget::DrawAxis(QPainter& p, BusRange visible) const {
    // Labels in accesses from the start of the range, at a round step at least 60 px apart.
    std::uint64_t s = 1;
    // The step runs through 1, 2, 5, 10, 20, 50 and so on. At 8 px per access, 5 gives 40 px and
    // is too tight, 10 gives 80 px and is taken. The scale must be above zero or the loop would
    // not end.
    for (std::uint64_t magnitude = 1; s * pxPerAccess_ < 60; magnitude *= 10) {
        for (std::uint64_t k : {1, 2, 5}) {
            s = k * magnitude;
            if (s * pxPerAccess_ >= 60) break;
        }
    }
    const std::uint64_t from = visible.begin - range_.begin;
    p.setPen(palette().color(QPalette::Mid));
    // Rounds the first label up to a multiple of the step: from 23 with step 10 it starts at 30.
    // Counting from the start of the range, not of the view, keeps a number on its access while
    // scrolling.
    for (std::uint64_t t = (from + s - 1) / s * s; range_.begin + t <= visible.end; t += s) {
        const double x = X(range_.begin + t);
        p.drawLine(QPointF(x, kAxisHeight - 4), QPointF(x, RowTop(kRowCount)));
        p.drawText(QPointF(x + 2, kAxisHeight - 6), QString::number(t));
    }
}

void BusWaveWidget::DrawLines(QPainter& p, BusRange visible) const {
    const int stop = static_cast<int>(visible.end - visible.begin);
    std::vector<BusLevels> levels;
    levels.reserve(static_cast<std::size_t>(stop) + 1);
    // levels[0] is the state before the first visible access, and levels[i] the state after access
    // visible.begin + i - 1. The state is replayed once here and then read by every row.
    levels.push_back(timeline_->LevelsBefore(visible.begin));
    for (std::uint64_t seq = visible.begin; seq < visible.end; ++seq) {
        BusLevels next = levels.back();
        next.Apply(timeline_->At(seq));
        levels.push_back(next);
    }
    const QPen high(QColor(0, 140, 60), 1.6);
    const QPen unknown(QColor(160, 160, 160), 1, Qt::DashLine);
    for (int r = 0; r < kRowCount; ++r) {
        const double top = RowTop(r) + 4;
        const double bottom = RowTop(r) + kRowHeight - 4;
        // Access n holds its level from its own position to the next access.
        const SppLine& line = Rows()[static_cast<std::size_t>(r)].line;
        int level = PinLevel(line, levels[0]);
        // Starts one access to the left, so the level held before the view has a segment of its
        // own; the clip hides what falls outside the plot.
        double x0 = X(visible.begin) - pxPerAccess_;
        for (int i = 1; i <= stop + 1; ++i) {
            // The extra pass yields -2, which PinLevel() does not return, so the last run always
            // differs and is drawn out to the end of the view.
            const int next = i <= stop ? PinLevel(line, levels[static_cast<std::size_t>(i)]) : -2;
            // Equal neighbours are merged into one run, so a quiet line costs a single segment
            // however many accesses it spans.
            if (next == level) continue;
            // The change belongs to the access that caused it: with the view starting at 100, a
            // difference at i = 3 is drawn at access 102.
            const double x1 =
                i <= stop ? X(visible.begin + static_cast<std::uint64_t>(i) - 1) : X(visible.end);
            if (level < 0) {
                p.setPen(unknown);
                p.drawLine(QPointF(x0, (top + bottom) / 2), QPointF(x1, (top + bottom) / 2));
            } else {
                if (level)
                    p.fillRect(QRectF(x0, top, x1 - x0, bottom - top), QColor(0, 140, 60, 40));
                p.setPen(high);
                const double y = level ? top : bottom;
                p.drawLine(QPointF(x0, y), QPointF(x1, y));
                // A vertical edge is drawn only between two known levels; going to or from
                // unknown, or reaching the end of the view, is not shown as an edge.
                if (next >= 0) p.drawLine(QPointF(x1, top), QPointF(x1, bottom));
            }
            x0 = x1;
            level = next;
        }
    }
}

void BusWaveWidget::DrawWords(QPainter& p, BusRange visible) const {
    const int dacTop = RowTop(kRowCount) + 3;
    const int adcTop = dacTop + kWordRowHeight;
    const int h = kWordRowHeight - 6;
    auto box = [&](double x0, double x1, int top, const QColor& fill, const QString& label) {
        // At least 2 px wide, so that a word stays visible when zoomed far out.
        const QRectF r(x0, top, std::max(2.0, x1 - x0), h);
        p.setPen(fill.darker(160));
        p.setBrush(fill);
        p.drawRoundedRect(r, 4, 4);
        p.setPen(Qt::black);
        const QString shown =
            p.fontMetrics().elidedText(label, Qt::ElideRight, static_cast<int>(r.width()) - 6);
        p.drawText(r, Qt::AlignCenter, shown);
    };
    // Looks the row up because Rows() reorders the lines. Both mask and register must match; row 0
    // is the fallback.
    const auto rowOf = [](unsigned char mask, SppRegister reg) {
        for (int i = 0; i < kRowCount; ++i) {
            const SppLine& l = Rows()[static_cast<std::size_t>(i)].line;
            if (l.mask == mask && l.reg == reg) return i;
        }
        return 0;
    };
    const int dinRow = rowOf(SPI_MOSI, SPP_DATA);
    const int doutRow = rowOf(SPI_MISO, SPP_STATUS);
    for (const BusFrame& f : timeline_->FramesIn(visible)) {
        // Where each bit was taken, on the data line it was taken from.
        const int row = f.converter == BusConverter::kDac ? dinRow : doutRow;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 60, 40));
        const int taken = std::min(f.bits, 12);
        for (int i = 0; i < taken; ++i) {
            // An ADC code is read from bit 11 down however many bits arrived, a DAC code from the
            // highest bit taken. With 5 bits, the first dot shows bit 11 for the ADC and bit 4 for
            // the DAC.
            const int shift = f.converter == BusConverter::kAdc ? 11 - i : taken - 1 - i;
            const bool one = (f.code >> shift) & 1;
            const double y = RowTop(row) + (one ? 4 : kRowHeight - 4);
            p.drawEllipse(QPointF(X(f.sampleAt[static_cast<std::size_t>(i)]), y), 2.5, 2.5);
        }
        // Marks the word's box in the warning colour; a DAC word and an ADC word share this rule,
        // while a time-out has a colour of its own.
        const bool bad = f.outcome != FrameOutcome::kWord || f.bothSelected;
        QString label = WordText(f);
        if (f.outcome == FrameOutcome::kShort || f.outcome == FrameOutcome::kLong) {
            label += tr("  (%1 bits)").arg(f.bits);
        }
        if (f.bothSelected) label += tr("  both selected");
        if (f.converter == BusConverter::kDac) {
            box(X(f.begin), X(f.end), dacTop, bad ? QColor(250, 170, 150) : QColor(255, 214, 120),
                label);
            continue;
        }
        // A time-out gets one box over the whole frame and leaves before dataBegin is used, as
        // there is no word to separate from the polls.
        if (f.outcome == FrameOutcome::kTimeout) {
            box(X(f.begin), X(f.end), adcTop, QColor(240, 110, 100),
                tr("time-out: not ready after %1 polls").arg(f.polls));
            continue;
        }
        // The frame is split at dataBegin: the wait with its poll count on the left, the word
        // itself on the right.
        box(X(f.begin), X(f.dataBegin), adcTop, QColor(200, 200, 230),
            f.polls == 1 ? tr("1 poll") : tr("%1 polls").arg(f.polls));
        box(X(f.dataBegin), X(f.end), adcTop, bad ? QColor(250, 170, 150) : QColor(150, 200, 255),
            label);
    }
}
