/*
 * Passes the timeouts of a Qt timer on to a replaceable callback, with one attribute to start and
 * stop it.
 */
#include "platform/ui/controls/timer_widget.h"

#include "platform/ui.h"

PwTimer::PwTimer(QWidget* parent) : QWidget(parent), ui::UiControl(this) {
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &PwTimer::tick);
    // Explicitly hidden, so showing the panel does not show it.
    hide();
}

void PwTimer::setTimerEnabled(bool enabled) {
    if (enabled) {
        // Starting a running timer begins its interval anew, so enabling it again postpones the
        // next tick.
        timer_.start();
    } else {
        timer_.stop();
    }
}

void PwTimer::tick() {
    const auto sink = tickSink_;  // the callback may discard this panel
    if (sink) {
        sink();
    }
}

int PwTimer::setCtrlAttribute(int attribute, int value) {
    if (attribute == ATTR_ENABLED) {
        setTimerEnabled(value != 0);
        return UI_OK;
    }
    // Dimming ends here too, as the base class is not asked.
    return UI_ERR_ATTRIBUTE;
}

int PwTimer::getCtrlAttribute(int attribute, int* value) const {
    if (attribute == ATTR_ENABLED) {
        *value = timerEnabled() ? 1 : 0;
        return UI_OK;
    }
    return UI_ERR_ATTRIBUTE;
}

QString PwTimer::configError() const {
    // setInterval takes any number; at 0 Qt would fire on each pass of the event loop.
    if (interval() <= 0) {
        return QStringLiteral("interval %1 ms is not positive").arg(interval());
    }
    return {};
}
