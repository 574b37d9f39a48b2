// The bench window: the connector's pins as lamps, the status inputs as switches, the DAC's
// output, the ADC's input and the converter faults. Built in code; it reads the board on a
// 20 Hz timer while shown and writes the board as soon as a control changes.
#include "bench/ui/bench_panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "bench/bench.h"
#include "bench/converters.h"

namespace bench {

namespace {

constexpr int kRefreshMs = 50;

struct PinInfo {
    int pin;
    const char* signal;
    const char* role;  // what the bench wires to it, or empty
};

constexpr PinInfo kDataPins[] = {
    {2, "D0", ""}, {3, "D1", ""}, {4, "D2", ""}, {5, "D3", ""},
    {6, "D4", "ADC CS"}, {7, "D5", "SPI CLK"}, {8, "D6", "DAC DIN"}, {9, "D7", "DAC CS"},
};
constexpr PinInfo kStatusPins[] = {
    {10, "ACK", ""}, {11, "BUSY", ""}, {12, "PAPER END", ""}, {13, "SELECT", ""},
    {15, "ERROR", "ADC DOUT"},
};
constexpr PinInfo kControlPins[] = {
    {1, "STROBE", ""}, {14, "AUTOFEED", ""}, {16, "INIT", ""}, {17, "SELECT IN", ""},
};

QString PinName(const PinInfo& p) {
    QString name = QStringLiteral("Pin %1 %2").arg(p.pin).arg(QLatin1String(p.signal));
    if (*p.role) name += QStringLiteral(" (%1)").arg(QLatin1String(p.role));
    return name;
}

// A round lamp with the pin's level written beside it: lit and "high" for a high level. To
// assistive technology it is one read-only indicator whose state is the level.
class Lamp : public QWidget {
public:
    explicit Lamp(QWidget* parent) : QWidget(parent) {
        const QFontMetrics fm = fontMetrics();
        setFixedSize(kDot + kGap + fm.horizontalAdvance(QStringLiteral("high")) + 2,
                     std::max(kDot, fm.height()));
    }
    bool high() const { return high_; }
    void SetLevel(bool high) {
        if (high == high_ && property("level").isValid()) return;
        high_ = high;
        setProperty("level", high);
        setAccessibleDescription(LevelText());
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
        update();
    }
    QString LevelText() const { return high_ ? QStringLiteral("high") : QStringLiteral("low"); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(40, 40, 40), 1));
        painter.setBrush(high_ ? QColor(60, 220, 70) : QColor(45, 70, 50));
        const double top = (height() - kDot) / 2.0;
        painter.drawEllipse(QRectF(1.5, top + 1.5, kDot - 3.0, kDot - 3.0));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(kDot + kGap, 0, width() - kDot - kGap, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, LevelText());
    }

private:
    static constexpr int kDot = 16;
    static constexpr int kGap = 6;
    bool high_ = false;
};

class LampAccessible : public QAccessibleWidget {
public:
    explicit LampAccessible(Lamp* lamp) : QAccessibleWidget(lamp, QAccessible::Indicator) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return static_cast<Lamp*>(widget())->LevelText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.checkable = true;
        s.checked = static_cast<Lamp*>(widget())->high();
        return s;
    }
    QStringList actionNames() const override { return {}; }
    void doAction(const QString&) override {}
};

constexpr const char* kReadout = "benchReadout";

// A readout label: named for what it shows with its value ("DAC output voltage: 1.2500 V"),
// its text readable as drawn, read-only.
class ReadoutAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadoutAccessible(QLabel* l) : QAccessibleWidget(l, QAccessible::StaticText) {}
    QString shown() const { return static_cast<QLabel*>(widget())->text(); }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return shown();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
    QString text(int start, int end) const override {
        const QString t = shown();
        if (end < 0 || end > t.size()) end = static_cast<int>(t.size());
        return start < 0 || start > end ? QString() : t.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    // Read, not edited: no caret, no selection, no character geometry.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }
};

QAccessibleInterface* BenchFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("QLabel") && object->property(kReadout).toBool()) {
        return new ReadoutAccessible(static_cast<QLabel*>(object));
    }
    if (key != QLatin1String("QWidget")) return nullptr;  // a Lamp has no class name of its own
    auto* lamp = dynamic_cast<Lamp*>(object);
    return lamp != nullptr ? new LampAccessible(lamp) : nullptr;
}

// A readout label, marked before assistive technology can ask about it.
QLabel* Readout(const char* objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setProperty(kReadout, true);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

// A readout label tells assistive technology what it shows and its current value, e.g.
// "DAC output voltage: 1.2500 V", and that its text changed; the text and the name change
// only when the value does.
void SetReadout(QLabel* label, const QString& what, const QString& value) {
    const QString before = label->text();
    if (before == value) return;
    label->setText(value);
    label->setAccessibleName(what + QStringLiteral(": ") + value);
    QAccessibleTextUpdateEvent event(label, 0, before, value);
    QAccessible::updateAccessibility(&event);
}

class BenchPanel : public QWidget {
public:
    explicit BenchPanel(Board& board);
    void Refresh();

protected:
    void showEvent(QShowEvent*) override { Refresh(); timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void closeEvent(QCloseEvent* event) override { hide(); event->accept(); }

private:
    struct PinRow {
        int pin;
        Lamp* lamp;
    };
    struct StatusSwitch {
        int pin;
        QPushButton* button;
    };

    QGroupBox* PinGroup(const QString& title, const PinInfo* pins, std::size_t count,
                        bool withSwitches);
    QGroupBox* DacGroup();
    QGroupBox* AdcGroup();
    void ApplyAdcInput();

    Board& board_;
    QTimer timer_;
    std::vector<PinRow> pins_;
    std::vector<StatusSwitch> switches_;
    QLabel* dacVolts_ = nullptr;
    QLabel* dacCode_ = nullptr;
    QLabel* dacFrames_ = nullptr;
    QRadioButton* loopback_ = nullptr;
    QRadioButton* fixed_ = nullptr;
    QDoubleSpinBox* fixedVolts_ = nullptr;
    QLabel* adcConverts_ = nullptr;
    QComboBox* fault_ = nullptr;
};

BenchPanel::BenchPanel(Board& board) : board_(board) {
    setWindowTitle(QStringLiteral("pinwork bench"));
    setObjectName(QStringLiteral("benchPanel"));
    setAccessibleName(windowTitle());  // a screen reader names the window by its title
    static const bool lampsInstalled = [] {
        QAccessible::installFactory(BenchFactory);
        return true;
    }();
    (void)lampsInstalled;
    setAttribute(Qt::WA_QuitOnClose, false);  // closing the bench never ends the program

    auto* pinsRow = new QHBoxLayout;
    pinsRow->addWidget(PinGroup(QStringLiteral("Data lines (out)"), kDataPins,
                                std::size(kDataPins), false));
    pinsRow->addWidget(PinGroup(QStringLiteral("Status lines (in)"), kStatusPins,
                                std::size(kStatusPins), true));
    pinsRow->addWidget(PinGroup(QStringLiteral("Control lines (out)"), kControlPins,
                                std::size(kControlPins), false));

    auto* convertersRow = new QHBoxLayout;
    convertersRow->addWidget(DacGroup());
    convertersRow->addWidget(AdcGroup(), 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pinsRow);
    layout->addLayout(convertersRow);

    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
    Refresh();
}

QGroupBox* BenchPanel::PinGroup(const QString& title, const PinInfo* pins, std::size_t count,
                                bool withSwitches) {
    auto* group = new QGroupBox(title, this);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(8);
    for (std::size_t i = 0; i < count; ++i) {
        const PinInfo& p = pins[i];
        const int row = static_cast<int>(i);
        auto* lamp = new Lamp(group);
        lamp->setAccessibleName(PinName(p) + QStringLiteral(" level"));
        lamp->setToolTip(PinName(p));
        auto* number = new QLabel(QString::number(p.pin), group);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        number->setMinimumWidth(number->fontMetrics().horizontalAdvance(QStringLiteral("00")));
        QString text = QLatin1String(p.signal);
        if (*p.role) text += QStringLiteral("  <span style='color:gray'>%1</span>")
                                 .arg(QLatin1String(p.role));
        auto* signal = new QLabel(text, group);
        grid->addWidget(lamp, row, 3);
        grid->addWidget(number, row, 0);
        grid->addWidget(signal, row, 1);
        pins_.push_back({p.pin, lamp});
        if (withSwitches && p.pin >= 10 && p.pin <= 13) {
            auto* button = new QPushButton(QStringLiteral("Set high"), group);
            button->setCheckable(true);
            button->setAccessibleName(QStringLiteral("Drive pin %1 %2 high")
                                          .arg(p.pin).arg(QLatin1String(p.signal)));
            const int pin = p.pin;
            connect(button, &QPushButton::toggled, this, [this, pin](bool high) {
                board_.SetStatusPin(pin, high);
                Refresh();
            });
            grid->addWidget(button, row, 4);
            switches_.push_back({p.pin, button});
        }
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(static_cast<int>(count), 1);
    return group;
}

QGroupBox* BenchPanel::DacGroup() {
    auto* group = new QGroupBox(QStringLiteral("DAC output"), this);
    auto* form = new QFormLayout(group);
    dacVolts_ = Readout("dacVolts", group);
    QFont big = dacVolts_->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    dacVolts_->setFont(big);
    dacCode_ = Readout("dacCode", group);
    dacFrames_ = Readout("dacFrames", group);
    form->addRow(QStringLiteral("Output"), dacVolts_);
    form->addRow(QStringLiteral("Latched code"), dacCode_);
    form->addRow(QStringLiteral("Frames latched"), dacFrames_);
    return group;
}

QGroupBox* BenchPanel::AdcGroup() {
    auto* group = new QGroupBox(QStringLiteral("ADC input"), this);
    auto* form = new QFormLayout(group);

    loopback_ = new QRadioButton(QStringLiteral("Loopback from the DAC"), group);
    loopback_->setAccessibleName(QStringLiteral("ADC input from the DAC output"));
    fixed_ = new QRadioButton(QStringLiteral("Fixed voltage"), group);
    fixed_->setAccessibleName(QStringLiteral("ADC input from a fixed voltage"));
    auto* source = new QButtonGroup(group);
    source->addButton(loopback_);
    source->addButton(fixed_);
    fixedVolts_ = new QDoubleSpinBox(group);
    fixedVolts_->setAccessibleName(QStringLiteral("ADC fixed input voltage"));
    fixedVolts_->setRange(-1.0, 5.0);  // beyond the converter's range, to show its limits
    fixedVolts_->setDecimals(4);
    fixedVolts_->setSingleStep(0.01);
    fixedVolts_->setSuffix(QStringLiteral(" V"));
    auto* fixedRow = new QHBoxLayout;
    fixedRow->addWidget(fixed_);
    fixedRow->addWidget(fixedVolts_, 1);
    adcConverts_ = Readout("adcConverts", group);

    fault_ = new QComboBox(group);
    fault_->setAccessibleName(QStringLiteral("ADC fault"));
    fault_->addItem(QStringLiteral("None"), static_cast<int>(AdcFault::kNone));
    fault_->addItem(QStringLiteral("ADC absent (pin 15 undriven)"),
                    static_cast<int>(AdcFault::kAbsent));
    fault_->addItem(QStringLiteral("ADC dead (pin 15 stuck low)"),
                    static_cast<int>(AdcFault::kDead));

    form->addRow(QStringLiteral("Source"), loopback_);
    form->addRow(QString(), fixedRow);
    form->addRow(QStringLiteral("Converts"), adcConverts_);
    form->addRow(QStringLiteral("Fault"), fault_);

    connect(loopback_, &QRadioButton::toggled, this, [this] { ApplyAdcInput(); });
    connect(fixedVolts_, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!fixed_->isChecked()) {
            const QSignalBlocker blocker(fixed_);  // typing a voltage chooses it
            fixed_->setChecked(true);
        }
        ApplyAdcInput();
    });
    connect(fault_, &QComboBox::currentIndexChanged, this, [this] {
        board_.SetAdcFault(static_cast<AdcFault>(fault_->currentData().toInt()));
        Refresh();
    });
    return group;
}

void BenchPanel::ApplyAdcInput() {
    if (loopback_->isChecked()) {
        board_.SetAdcInputLoopback();
    } else {
        board_.SetAdcInputVolts(fixedVolts_->value());
    }
    Refresh();
}

void BenchPanel::Refresh() {
    for (const PinRow& row : pins_) {
        const bool high = board_.PinLevel(row.pin);
        row.lamp->SetLevel(high);
    }
    // The controls follow the board too, which start-up options may have set.
    for (const StatusSwitch& s : switches_) {
        const QSignalBlocker blocker(s.button);
        s.button->setChecked(board_.PinLevel(s.pin));
        s.button->setText(s.button->isChecked() ? QStringLiteral("Driven high")
                                                : QStringLiteral("Set high"));
    }
    {
        const QSignalBlocker a(loopback_), b(fixed_), c(fixedVolts_), d(fault_);
        loopback_->setChecked(board_.adcLoopback());
        fixed_->setChecked(!board_.adcLoopback());
        if (!board_.adcLoopback() && !fixedVolts_->hasFocus()) {
            fixedVolts_->setValue(board_.AdcInputVolts());
        }
        fault_->setCurrentIndex(fault_->findData(static_cast<int>(board_.adcFault())));
    }
    const int code = board_.dacCode();
    SetReadout(dacVolts_, QStringLiteral("DAC output voltage"),
               QStringLiteral("%1 V").arg(board_.DacVolts(), 0, 'f', 4));
    SetReadout(dacCode_, QStringLiteral("DAC latched code"),
               QStringLiteral("%1  (0x%2)")
                   .arg(code)
                   .arg(QString::number(code, 16).toUpper().rightJustified(3, '0')));
    SetReadout(dacFrames_, QStringLiteral("DAC frames latched"),
               QString::number(board_.dacLatchCount()));
    const double volts = board_.AdcInputVolts();
    SetReadout(adcConverts_, QStringLiteral("ADC converts"),
               QStringLiteral("%1 V  (code %2)").arg(volts, 0, 'f', 4).arg(AdcModel::CodeFor(volts)));
}

}  // namespace

QWidget* CreateBenchPanel(Board& board) {
    return new BenchPanel(board);
}

void RefreshBenchPanel(QWidget* panel) {
    if (auto* bench = dynamic_cast<BenchPanel*>(panel)) bench->Refresh();
}

}  // namespace bench
