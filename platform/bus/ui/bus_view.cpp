/*
 * Builds the bus window and keeps it current while it is visible. Showing it starts the recording
 * and a timer; hiding it stops both. On a timer tick Refresh pulls new accesses from the shared
 * recorder into timeline_, hands pointers to that data to the waveform and chart widgets, and then
 * updates the text readouts and accessible descriptions. The rest installs a Ctrl+L shortcut on
 * the program's other windows that brings this one up.
 */
#include "platform/bus/ui/bus_view.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/bus/ui/bus_chart_widget.h"
#include "platform/bus/ui/bus_wave_widget.h"
#include "platform/ui/controls/accessible_controls.h"

namespace ui {

namespace {

// Redraws at most this often, and never faster than the screen refreshes.
constexpr int kMinRefreshMs = 33;

int RefreshInterval() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double hz = screen != nullptr ? screen->refreshRate() : 0;
    // Rounded up so that the interval is not shorter than a frame: 60 Hz gives 17 ms, which the
    // minimum raises to 33, while 24 Hz gives 42 ms. Without a screen or a usable rate the minimum
    // is used.
    const int frame = hz > 1 ? static_cast<int>(std::ceil(1000.0 / hz)) : kMinRefreshMs;
    return std::max(kMinRefreshMs, frame);
}

// A label that shows a value and takes the focus: a screen reader says its name and value.
// It is a readout before anything can ask assistive technology about it.
QLabel* Readout(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    MakeReadout(l);
    l->setAccessibleName(name);
    return l;
}

QString Describe(const std::optional<BusSample>& s, const char* none) {
    return s ? QString::fromStdString(DescribeFrame(s->frame)) : QString::fromLatin1(none);
}

}  // namespace

// Qt::Window makes this a window of its own even when it has a parent. The timer is only set up
// here; showEvent starts it.
BusView::BusView(std::shared_ptr<BusRecorder> recorder, QWidget* parent)
    : QWidget(parent, Qt::Window), recorder_(std::move(recorder)) {
    setWindowTitle(tr("Bus view"));
    setAccessibleName(tr("Bus view"));
    auto* layout = new QVBoxLayout(this);

    auto* values = new QHBoxLayout;
    adcValue_ = Readout(tr("Latest ADC frame"), this);
    dacValue_ = Readout(tr("Latest DAC frame"), this);
    SetReadoutText(adcValue_, tr("ADC: no frame yet"));
    SetReadoutText(dacValue_, tr("DAC: no frame yet"));
    for (QLabel* l : {adcValue_, dacValue_}) {
        l->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        // Must follow setTextInteractionFlags, which sets the focus policy to click-only for
        // selectable text and would take the label out of the Tab order.
        l->setFocusPolicy(Qt::StrongFocus);
        values->addWidget(l, 1);
    }
    layout->addLayout(values);

    auto* waveBox = new QGroupBox(tr("Waveform (time in port accesses; pin levels)"), this);
    auto* waveLayout = new QVBoxLayout(waveBox);
    wave_ = new BusWaveWidget(waveBox);
    wave_->setAccessibleName(tr("Waveform"));
    waveLayout->addWidget(wave_, 1);
    // wave_ has to exist by now, because the zoom buttons connect straight to it. The access count
    // box made there is also read by Refresh.
    waveLayout->addWidget(BuildWaveControls());
    layout->addWidget(waveBox, 3);

    auto* chartBox = new QGroupBox(tr("Chart of the decoded volts"), this);
    auto* chartLayout = new QVBoxLayout(chartBox);
    chart_ = new BusChartWidget(chartBox);
    chart_->setAccessibleName(tr("Chart of ADC and DAC volts"));
    auto* chartRow = new QHBoxLayout;
    chartRow->addWidget(chart_, 1);
    chartRow->addWidget(BuildCurrentValues());
    chartLayout->addLayout(chartRow, 1);
    chartLayout->addWidget(BuildChartControls());
    layout->addWidget(chartBox, 2);

    // Closing hides the window, so hideEvent stops the timer and the recording on this path too.
    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    timer_.setInterval(RefreshInterval());
    connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
}

QWidget* BusView::BuildWaveControls() {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const QString& text, const QString& name, auto slot) {
        auto* b = new QPushButton(text, row);
        b->setAccessibleName(name);
        connect(b, &QPushButton::clicked, wave_, slot);
        h->addWidget(b);
    };
    button(tr("Zoom &in"), tr("Zoom in"), &BusWaveWidget::ZoomIn);
    button(tr("Zoom &out"), tr("Zoom out"), &BusWaveWidget::ZoomOut);
    button(tr("&Fit"), tr("Fit the shown accesses"), &BusWaveWidget::Fit);
    auto* label = new QLabel(tr("&Accesses shown without a frame:"), row);
    accesses_ = new QSpinBox(row);
    accesses_->setRange(8, 16384);
    // Set before valueChanged is connected: Refresh also reads span_ and chart_, which the
    // constructor has not created at this point.
    accesses_->setValue(96);
    accesses_->setAccessibleName(tr("Accesses shown when the last tick carried no frame"));
    label->setBuddy(accesses_);
    connect(accesses_, &QSpinBox::valueChanged, this, [this] { Refresh(); });
    h->addStretch(1);
    shownLabel_ = new QLabel(row);
    shownLabel_->setObjectName(QStringLiteral("shownAccesses"));
    h->addWidget(shownLabel_);
    h->addWidget(label);
    h->addWidget(accesses_);
    return row;
}

// The latest volts beside the chart, large, in the colours of their curves.
QWidget* BusView::BuildCurrentValues() {
    auto* column = new QWidget(this);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    auto make = [&](const QString& name, const char* colour) {
        QLabel* l = Readout(name, column);
        l->setFocusPolicy(Qt::StrongFocus);
        // Measured in the font the label has before the style sheet sets 16pt, and doubled to
        // leave room for the larger text. The minimum width keeps the chart beside it from
        // changing size as short values come and go.
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("time-out")) * 2);
        l->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 16pt; }").arg(QLatin1String(colour)));
        v->addWidget(l);
        return l;
    };
    v->addStretch(1);
    // These colours repeat kAdcColor and kDacColor of the chart widget (#1e64dc is 30, 100, 220),
    // so a change there has to be made here as well.
    adcVolts_ = make(tr("ADC volts now"), "#1e64dc");
    dacVolts_ = make(tr("DAC volts now"), "#e67800");
    v->addStretch(1);
    return column;
}

QWidget* BusView::BuildChartControls() {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(tr("Chart &span (s):"), row);
    span_ = new QSpinBox(row);
    // The lower limit also keeps the span above zero, which the chart divides by. The upper one
    // equals the timeline's default history of one hour.
    span_->setRange(5, 3600);
    span_->setValue(60);
    span_->setAccessibleName(tr("Chart span in seconds"));
    label->setBuddy(span_);
    connect(span_, &QSpinBox::valueChanged, this, [this] { Refresh(); });
    h->addWidget(label);
    h->addWidget(span_);
    pause_ = new QPushButton(tr("&Pause"), row);
    pause_->setCheckable(true);
    pause_->setAccessibleName(tr("Pause"));
    // toggled fires for a click and for setChecked alike, so SetPaused is reached both ways.
    connect(pause_, &QPushButton::toggled, this, [this](bool on) { SetPaused(on); });
    h->addWidget(pause_);
    h->addStretch(1);
    auto exporter = [&](const QString& text, const QString& name, const QString& title,
                        const QString& filter, bool (BusView::*write)(const QString&, QString*)) {
        auto* b = new QPushButton(text, row);
        b->setAccessibleName(name);
        // Captures by copy, since title, filter and write are parameters of exporter and are gone
        // by the time the button is clicked.
        connect(b, &QPushButton::clicked, this, [=, this] { AskAndExport(title, filter, write); });
        h->addWidget(b);
    };
    exporter(tr("Export &CSV..."), tr("Export the chart's data as CSV"), tr("Chart data as CSV"),
             tr("CSV files (*.csv)"), &BusView::ExportCsv);
    exporter(tr("Export P&NG..."), tr("Export a picture of the window as PNG"),
             tr("Picture as PNG"), tr("PNG images (*.png)"), &BusView::ExportPng);
    exporter(tr("Export &VCD..."), tr("Export the shown accesses as a VCD line trace"),
             tr("Shown accesses as VCD"), tr("Value Change Dumps (*.vcd)"), &BusView::ExportVcd);
    return row;
}

void BusView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (focusWidget() == nullptr) wave_->setFocus();
    // If the recorder is already running, the timeline simply carries on from where it was.
    // Otherwise it is cleared first, with the recorder's end read before recording resumes, so
    // that the new session starts at its first access.
    if (!recorder_->recording()) {
        timeline_.Clear(recorder_->end());  // what went on while closed was not recorded
        StartRecording(recorder_);
    }
    Refresh();
    timer_.start();
}

// The timeline keeps its contents here; showEvent clears them when it starts a new recording.
void BusView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
    StopRecording(recorder_);
}

// Pausing stops only the display: the recorder runs on, and the Refresh on resuming pulls what
// came in meanwhile, as far as the recorder still holds it.
void BusView::SetPaused(bool paused) {
    paused_ = paused;
    // setChecked emits toggled, which calls this method again with the same value. The button then
    // matches, so the nesting ends after one level.
    if (pause_->isChecked() != paused) pause_->setChecked(paused);
    pause_->setText(paused ? tr("Res&ume") : tr("&Pause"));
    pause_->setAccessibleName(paused ? tr("Resume") : tr("Pause"));
    if (!paused) Refresh();
}

void BusView::Refresh(BusClock::time_point now) {
    if (paused_) return;
    const std::uint64_t before = timeline_.end();
    timeline_.Pull(*recorder_, now);
    const BusRange shown = timeline_.Shown(static_cast<std::size_t>(accesses_->value()));
    // A new range can come without new accesses, for example when the user changes the access
    // count, so both are compared.
    if (timeline_.end() != before || shown.begin != shown_.begin || shown.end != shown_.end ||
        shown.tick != shown_.tick) {
        shown_ = shown;
        wave_->SetContent(&timeline_, shown_);
    }
    // The chart is redrawn once its time axis has moved by a pixel (new samples land in the
    // rightmost pixel until then; the latest values are shown beside it as numbers), and at
    // once for a new span or a cleared history.
    const std::chrono::seconds span(span_->value());
    // A 60 s span on a chart 900 pixels wide gives about 0.067 s per pixel, so with a 33 ms timer
    // roughly one refresh in three redraws it. The max avoids a division by zero while the chart
    // has no width.
    const std::chrono::duration<double> pixel =
        span / static_cast<double>(std::max(1, chart_->width()));
    if (span != chartSpan_ || now - chartNow_ >= pixel ||
        timeline_.samples().size() < chartSamples_) {
        // The chart keeps the pointer, so a repaint between two calls reads the live samples
        // against the older time; it skips those dated after that time.
        chart_->SetContent(&timeline_.samples(), now, span);
        chartSpan_ = span;
        chartNow_ = now;
    }
    // Updated on each pass that is not paused, not just on a redraw, so that the test above
    // compares with the previous refresh.
    chartSamples_ = timeline_.samples().size();
    UpdateValues(now);
}

void BusView::UpdateValues(BusClock::time_point) {
    const QString adc = Describe(timeline_.Latest(BusConverter::kAdc), "ADC: no frame yet");
    const QString dac = Describe(timeline_.Latest(BusConverter::kDac), "DAC: no frame yet");
    SetReadoutText(adcValue_, adc);
    const auto volts = [](const char* name, const std::optional<BusSample>& s) {
        // The name is on the first line and the value on the second, as in "ADC" over "1.2500 V";
        // a dash stands for no sample yet.
        if (!s) return QStringLiteral("%1\n-").arg(QLatin1String(name));
        if (s->frame.outcome == FrameOutcome::kTimeout) {
            return QStringLiteral("%1\ntime-out").arg(QLatin1String(name));
        }
        return QStringLiteral("%1\n%2 V").arg(QLatin1String(name)).arg(s->frame.Volts(), 0, 'f', 4);
    };
    const QString adcNow = volts("ADC", timeline_.Latest(BusConverter::kAdc));
    const QString dacNow = volts("DAC", timeline_.Latest(BusConverter::kDac));
    SetReadoutText(adcVolts_, adcNow);
    SetReadoutText(dacVolts_, dacNow);
    SetReadoutText(dacValue_, dac);
    // One arg() call fills every marker by its number; chained calls would fill the lowest
    // marker left each time, whatever its number.
    const QString shown =
        shown_.tick ? tr("Last tick: accesses %1 to %2")
                          .arg(QString::number(shown_.begin), QString::number(shown_.end))
                    : tr("Last %1 accesses: %2 to %3")
                          .arg(QString::number(shown_.size()), QString::number(shown_.begin),
                               QString::number(shown_.end));
    if (shownLabel_->text() != shown) shownLabel_->setText(shown);

    QStringList words;
    // Includes frames that only partly overlap the shown range.
    for (const BusFrame& f : timeline_.FramesIn(shown_))
        words << QString::fromStdString(DescribeFrame(f));
    const QString wave =
        tr("%1 port accesses shown. %2")
            .arg(shown_.size())
            .arg(words.isEmpty() ? tr("No converter frame.") : words.join(QStringLiteral("; ")));
    // Set only when the text differs, as this runs many times a second and a change of description
    // is announced to assistive technology.
    if (wave_->accessibleDescription() != wave) wave_->setAccessibleDescription(wave);
    // The first arg() fills %1. The two-argument call then fills %2 and %3 together, so a percent
    // sign in the ADC text could not be taken for a marker.
    const QString chart = tr("Last %1 s. Latest: %2; %3").arg(span_->value()).arg(adc, dac);
    if (chart_->accessibleDescription() != chart) chart_->setAccessibleDescription(chart);
}

namespace {

// Gives every window of the program the Ctrl+L shortcut: those shown already, and each
// other one as it is first shown. Dialogs (pop-ups, file choosers) are left alone: they are
// modal and hold the keyboard.
class ShortcutInstaller : public QObject {
public:
    ShortcutInstaller(QObject* parent, std::function<BusView*()> view)
        : QObject(parent), view_(std::move(view)) {}

    void Attach(QWidget* w) {
        // The popup test compares the whole value because Qt's window types share bits: Popup is
        // 0x9 and Window 0x1, so a bare & would match ordinary windows. Tool windows and tooltips
        // contain the Popup bits and are skipped too.
        if (!w->isWindow() || qobject_cast<QDialog*>(w) != nullptr || w->property(kDone).toBool() ||
            (w->windowType() & Qt::Popup) == Qt::Popup) {
            return;
        }
        // The mark stays on the window, so showing it again adds no second shortcut. Two shortcuts
        // with the same keys in one window would be ambiguous, and activated would not fire for
        // either.
        w->setProperty(kDone, true);
        // The shortcut belongs to the window and goes with it, while the connection also ends when
        // the installer is destroyed.
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), w);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The view is asked for at the key press, so it may be created as late as that; a null
            // result does nothing.
            if (BusView* view = view_()) ShowBusView(view);
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            Attach(static_cast<QWidget*>(watched));
        }
        // The event is only observed; returning true would keep the window from receiving its own
        // show event.
        return false;
    }

private:
    static constexpr const char* kDone = "pinworkBusViewShortcut";
    std::function<BusView*()> view_;
};

// Windows that exist but are hidden are left to the event filter, which catches them when they are
// shown.
void Install(ShortcutInstaller* installer) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) installer->Attach(w);
    }
    qApp->installEventFilter(installer);
}

}  // namespace

QObject* InstallBusViewShortcut(std::function<BusView*()> view) {
    // Owned by the application, so it lasts until the program ends unless the caller deletes the
    // returned object.
    auto* installer = new ShortcutInstaller(qApp, std::move(view));
    Install(installer);
    return installer;
}

void InstallBusViewShortcut(BusView* view) {
    // Owned by the view, so the captured pointer cannot outlive it: destroying the view also
    // removes the event filter and the connections.
    Install(new ShortcutInstaller(view, [view] { return view; }));
}

// show() does nothing for a window that is already visible, so raising and activating are what
// bring it to the front then.
void ShowBusView(BusView* view) {
    view->show();
    view->raise();
    view->activateWindow();
}

}  // namespace ui
