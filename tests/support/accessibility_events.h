// What the widgets tell assistive technology, caught on its way to the platform: while one of
// these lives, every accessibility event is recorded here instead of going to a screen reader
// (the offscreen platform would drop them).
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>
#include <QVariant>

#include <vector>

class AccessibilityEvents {
public:
    struct Event {
        QObject* object = nullptr;
        QAccessible::Event type = QAccessible::InvalidEvent;
        QString removed;   // a text update's old text
        QString inserted;  // and its new one
        QVariant value;    // a value change's value
        QAccessible::State changed;  // a state change's states
    };

    AccessibilityEvents() {
        Current() = this;
        previous_ = QAccessible::installUpdateHandler(&Record);
        QAccessible::setActive(true);
    }
    ~AccessibilityEvents() {
        QAccessible::installUpdateHandler(previous_);
        Current() = nullptr;
    }
    AccessibilityEvents(const AccessibilityEvents&) = delete;
    AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

    void Clear() { events_.clear(); }
    const std::vector<Event>& events() const { return events_; }
    // The events of `type` that `object` sent.
    std::vector<Event> Of(const QObject* object, QAccessible::Event type) const {
        std::vector<Event> out;
        for (const Event& e : events_) {
            if (e.object == object && e.type == type) out.push_back(e);
        }
        return out;
    }

private:
    static AccessibilityEvents*& Current() {
        static AccessibilityEvents* current = nullptr;
        return current;
    }
    static void Record(QAccessibleEvent* event) {
        AccessibilityEvents* self = Current();
        if (self == nullptr) return;
        Event e;
        e.object = event->object();
        e.type = event->type();
        switch (event->type()) {
        case QAccessible::TextUpdated: {
            auto* t = static_cast<QAccessibleTextUpdateEvent*>(event);
            e.removed = t->textRemoved();
            e.inserted = t->textInserted();
            break;
        }
        case QAccessible::ValueChanged:
            e.value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
            break;
        case QAccessible::StateChanged:
            e.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
            break;
        default:
            break;
        }
        self->events_.push_back(e);
    }

    std::vector<Event> events_;
    QAccessible::UpdateHandler previous_ = nullptr;
};
