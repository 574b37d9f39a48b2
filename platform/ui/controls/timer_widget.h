// A timer control: invisible on the panel, it sends a tick every `interval` milliseconds while
// it is enabled (property timerEnabled, attribute 1271). It has no value.
#pragma once

#include <QTimer>
#include <QWidget>

#include "platform/ui/controls/ui_control.h"

class PwTimer : public QWidget, public ui::UiControl {
    Q_OBJECT
    Q_PROPERTY(int interval READ interval WRITE setInterval)
    Q_PROPERTY(bool timerEnabled READ timerEnabled WRITE setTimerEnabled)

public:
    explicit PwTimer(QWidget* parent = nullptr);

    int interval() const { return timer_.interval(); }
    void setInterval(int ms) { timer_.setInterval(ms); }
    bool timerEnabled() const { return timer_.isActive(); }
    void setTimerEnabled(bool enabled);

    ui::ValueType valueType() const override { return ui::ValueType::kNone; }
    int setCtrlAttribute(int attribute, int value) override;
    int getCtrlAttribute(int attribute, int* value) const override;
    QString configError() const override;

    // Where the ticks go.
    void setTickSink(std::function<void()> sink) { tickSink_ = std::move(sink); }
    void tick();

protected:
    bool dimmable() const override { return false; }

private:
    QTimer timer_;
    std::function<void()> tickSink_;
};
