// The bench panel's indicators: the pin lamps and the readout labels, and what assistive
// technology sees of them.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPaintEvent;

namespace bench {

// A round lamp with the pin's level written beside it: lit and "high" for a high level. To
// assistive technology it is one read-only indicator whose state is the level.
class Lamp : public QWidget {
public:
    explicit Lamp(QWidget* parent);
    bool high() const { return high_; }
    void SetLevel(bool high);
    QString LevelText() const { return high_ ? QStringLiteral("high") : QStringLiteral("low"); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    static constexpr int kDot = 16;
    static constexpr int kGap = 6;
    bool high_ = false;
};

// Registers the accessible interfaces of the lamps and readout labels with Qt; once is
// enough, more is harmless.
void InstallIndicatorAccessibles();

// A readout label, marked before assistive technology can ask about it.
QLabel* Readout(const char* objectName, QWidget* parent);

// A readout label tells assistive technology what it shows and its current value, e.g.
// "DAC output voltage: 1.2500 V", and that its text changed; the text and the name change
// only when the value does.
void SetReadout(QLabel* label, const QString& what, const QString& value);

}  // namespace bench
