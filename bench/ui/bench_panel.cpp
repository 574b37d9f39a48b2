// The bench window: the connector's pins as lamps, the status inputs as switches, the DAC's
// output, the ADC's input and the converter faults. Built in code; it reads the board on a
// 20 Hz timer while shown and writes the board as soon as a control changes.
#include "bench/ui/bench_panel.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "bench/bench.h"
#include "bench/converters.h"
#include "bench/ui/bench_indicators.h"

namespace bench {

namespace {

constexpr int kRefreshMs = 50;

// role may be empty but never null: PinName() and PinGroup() read its first character without a
// test.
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

// Plain text for the tool tip and the lamp's accessible name, such as "Pin 6 D4 (ADC CS)" or, with
// an empty role, "Pin 2 D0".
QString PinName(const PinInfo& p) {
    QString name = QStringLiteral("Pin %1 %2").arg(p.pin).arg(QLatin1String(p.signal));
    if (*p.role) name += QStringLiteral(" (%1)").arg(QLatin1String(p.role));
    return name;
}

// A control that changes writes its choice to the board and then calls Refresh(), which reads the
// board back into the lamps, controls and readouts. board_ is a reference, so the board must
// outlive the panel.
class BenchPanel : public QWidget {
public:
    explicit BenchPanel(Board& board);
    void Refresh();

protected:
    // Refreshes first, because the board may have changed while the timer was stopped and the
    // first tick comes only 50 ms later.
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
    // Comes before the first lamp or label is made, so that none of them can get Qt's plain
    // interface.
    InstallIndicatorAccessibles();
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
    // Uses the widgets the group builders made, so it must come after them. It also fills in the
    // texts while the panel is still hidden, so that a sizeHint() taken before the first show
    // counts them.
    Refresh();
}

// Builds one row for each pin and enters its lamp in pins_, and its switch if it has one in
// switches_, for Refresh() to update.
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
        // Room for two digits, so that the data group with its one-digit numbers gets the same
        // least column width as the others.
        number->setMinimumWidth(number->fontMetrics().horizontalAdvance(QStringLiteral("00")));
        QString text = QLatin1String(p.signal);
        if (*p.role) text += QStringLiteral("  <span style='color:gray'>%1</span>")
                                 .arg(QLatin1String(p.role));
        auto* signal = new QLabel(text, group);
        grid->addWidget(lamp, row, 3);
        grid->addWidget(number, row, 0);
        grid->addWidget(signal, row, 1);
        pins_.push_back({p.pin, lamp});
        // Pin 15 gets a lamp but no switch: the ADC's output goes there, and the user affects it
        // through the fault box instead.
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
    // The row after the last one takes the spare height, which keeps the pins together at the top:
    // with 8 pins in rows 0 to 7 it is row 8.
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
    // Each item carries its AdcFault as data, which the slot below and Refresh() use in place of
    // the index, so the order of the items is free. A fault without an item would leave the box
    // with no selection.
    fault_->addItem(QStringLiteral("None"), static_cast<int>(AdcFault::kNone));
    fault_->addItem(QStringLiteral("ADC absent (pin 15 undriven)"),
                    static_cast<int>(AdcFault::kAbsent));
    fault_->addItem(QStringLiteral("ADC dead (pin 15 stuck low)"),
                    static_cast<int>(AdcFault::kDead));

    form->addRow(QStringLiteral("Source"), loopback_);
    form->addRow(QString(), fixedRow);
    form->addRow(QStringLiteral("Converts"), adcConverts_);
    form->addRow(QStringLiteral("Fault"), fault_);

    // The slots are connected last: the first addItem() above already changes the index, and a
    // connected slot would write that fault to the board over one set at start-up. The fixed
    // button needs no slot, since choosing it unchecks loopback_, which reports the change.
    connect(loopback_, &QRadioButton::toggled, this, [this] { ApplyAdcInput(); });
    connect(fixedVolts_, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!fixed_->isChecked()) {
            const QSignalBlocker blocker(fixed_);  // typing a voltage chooses it
            // The group unchecks loopback_ here, whose own signal is not blocked and calls
            // ApplyAdcInput(). The call below then repeats that write; it is the only one when the
            // fixed source was already chosen.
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
        // With signals on, setChecked() would run the toggled slot, which writes the pin back to
        // the board and calls Refresh() from inside itself.
        const QSignalBlocker blocker(s.button);
        s.button->setChecked(board_.PinLevel(s.pin));
        s.button->setText(s.button->isChecked() ? QStringLiteral("Driven high")
                                                : QStringLiteral("Set high"));
    }
    {
        const QSignalBlocker a(loopback_), b(fixed_), c(fixedVolts_), d(fault_);
        loopback_->setChecked(board_.adcLoopback());
        // An exclusive group ignores the unchecking of its checked button, so on a change to a
        // fixed voltage the line above does nothing and this one unchecks loopback_.
        fixed_->setChecked(!board_.adcLoopback());
        // A box with the focus is left alone, or the timer would overwrite a number while it is
        // being typed. The box limits a value to -1..5 and rounds it to four decimals; the blocked
        // signals keep that altered value from reaching the board.
        if (!board_.adcLoopback() && !fixedVolts_->hasFocus()) {
            fixedVolts_->setValue(board_.AdcInputVolts());
        }
        fault_->setCurrentIndex(fault_->findData(static_cast<int>(board_.adcFault())));
    }
    const int code = board_.dacCode();
    SetReadout(dacVolts_, QStringLiteral("DAC output voltage"),
               QStringLiteral("%1 V").arg(board_.DacVolts(), 0, 'f', 4));
    // Decimal, then hex with at least three digits, enough for 12 bits: code 10 gives "10
    // (0x00A)". toUpper() is applied to the digits alone, so the x stays small.
    SetReadout(dacCode_, QStringLiteral("DAC latched code"),
               QStringLiteral("%1  (0x%2)")
                   .arg(code)
                   .arg(QString::number(code, 16).toUpper().rightJustified(3, '0')));
    SetReadout(dacFrames_, QStringLiteral("DAC frames latched"),
               QString::number(board_.dacLatchCount()));
    // The code is worked out from the present input by the ADC model's own function, and no
    // conversion is run for it. An input of -1 V shows code 0.
    const double volts = board_.AdcInputVolts();
    SetReadout(adcConverts_, QStringLiteral("ADC converts"),
               QStringLiteral("%1 V  (code %2)").arg(volts, 0, 'f', 4).arg(AdcModel::CodeFor(volts)));
}

}  // namespace

// The panel has no parent, so the caller owns it; OpenBenchWindow() hands it to a QScrollArea,
// which deletes it with itself.
QWidget* CreateBenchPanel(Board& board) {
    return new BenchPanel(board);
}

void RefreshBenchPanel(QWidget* panel) {
    // Does nothing for null or for another kind of widget. That includes a scroll area around the
    // panel, so pass the panel itself.
    if (auto* bench = dynamic_cast<BenchPanel*>(panel)) bench->Refresh();
}

}  // namespace bench
