#include "platform/ui/controls/chooser_widget.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QWheelEvent>

PwChooser::PwChooser(QWidget* parent) : QComboBox(parent), ui::UiControl(this) {
    // activated comes only from the operator (list, keyboard, wheel), never from
    // setCurrentIndex.
    connect(this, &QComboBox::activated, this, &PwChooser::chosen);
    // The placeholder ("Choose a port...") is an invitation, not a disabled entry: it is drawn
    // in the normal text colour.
    QPalette p = palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::PlaceholderText, p.color(g, QPalette::ButtonText));
    }
    setPalette(p);
    view()->installEventFilter(this);
}

// Space on the open list chooses the highlighted item, as Return and a click do.
bool PwChooser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        const int row = view()->currentIndex().row();
        if (row >= 0) {
            hidePopup();
            setCurrentIndex(row);
            emit activated(row);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void PwChooser::setValue(int value) {
    value_ = value;
    setCurrentIndex(value >= 0 && value < count() ? value : -1);
}

void PwChooser::chosen(int index) {
    // Choosing the item that is shown already counts as a choice too: after a port was
    // refused (busy, no access), the operator fixes the cause and chooses the same port again.
    value_ = index;
    operatorChanged();
}

bool PwChooser::operatorEntry(const ui::CtrlValue& value) {
    const int index = std::get<int>(value);
    if (!isEnabled() || index < 0 || index >= count()) {
        return false;
    }
    setCurrentIndex(index);
    emit activated(index);
    return true;
}

void PwChooser::browseTo(int index) {
    if (count() > 0) {
        setCurrentIndex(std::clamp(index, 0, count() - 1));
    }
}

int PwChooser::itemStartingWith(const QString& text) const {
    for (int step = 1; step <= count(); ++step) {
        const int i = (std::max(currentIndex(), -1) + step) % count();
        if (itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            return i;
        }
    }
    return -1;
}

// The closed chooser: the stock combo box chooses at every arrow key, which here would open a
// port while the operator only looks at the items.
void PwChooser::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) == 0;
    const int shown = currentIndex();
    switch (plain ? event->key() : 0) {
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        browseTo(shown < 0 ? 0 : shown - 1);
        return;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        browseTo(shown + 1);
        return;
    case Qt::Key_Home:
        browseTo(0);
        return;
    case Qt::Key_End:
        browseTo(count() - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (shown >= 0) {
            chosen(shown);
        }
        return;
    default:
        break;
    }
    const QString typed = event->text().trimmed();
    if (plain && !typed.isEmpty() && typed.at(0).isPrint()) {
        const int i = itemStartingWith(typed);
        if (i >= 0) {
            setCurrentIndex(i);
        }
        return;
    }
    QComboBox::keyPressEvent(event);  // Space, F4 and Alt+Down open the list
}

void PwChooser::wheelEvent(QWheelEvent* event) { event->ignore(); }
