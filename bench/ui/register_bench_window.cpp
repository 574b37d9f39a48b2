// The bench window of the panel program: opened with --bench once the program's first panel
// has been painted, and shown again (the same window, as it was left) each time the engine
// asks.
//
// It keeps clear of the program's panels: each time one of them is shown for the first time
// it moves to their right where the screen is wide enough, else below them with the height
// that is left, scrolling where that is less than it needs (a 1024x768 screen).
#include <algorithm>
#include <set>

#include <QApplication>
#include <QPointer>
#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include "bench/bench.h"
#include "bench/ui/bench_panel.h"
#include "bench/ui/bench_placement.h"
#include "platform/start/backend_plugin.h"

namespace {

constexpr int kGap = 16;             // between the bench window and the program's panels
constexpr int kLeastHeight = 160;    // below this the bench window would show too little

// Lives as long as the process unless something else deletes it (a test may): then the next
// request opens a new one.
QPointer<QScrollArea> window;

QList<QRect> ProgramWindows() {
    QList<QRect> taken;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != window.data() && w->isVisible() && w->windowType() == Qt::Window) {
            taken.append(w->frameGeometry());
        }
    }
    return taken;
}

void Arrange() {
    if (window == nullptr) return;
    const QScreen* screen = window->screen() != nullptr ? window->screen()
                                                        : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The window manager's frame, known once the window is shown (none before).
    const QSize frame = window->frameGeometry().size() - window->size();
    const int border = 2 * window->frameWidth();
    const QSize wanted = window->widget()->sizeHint() + QSize(border, border) + frame;
    const QSize least(std::min(wanted.width(), 320), kLeastHeight);
    QRect place =
        bench::PlaceClear(wanted, least, ProgramWindows(), screen->availableGeometry(), kGap);
    if (place.height() < wanted.height()) {
        // It scrolls: room for the scroll bar, so that it needs no sideways scrolling too.
        const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
        place = bench::PlaceClear(wanted + QSize(bar, 0), least, ProgramWindows(),
                                  screen->availableGeometry(), kGap);
    }
    window->move(place.topLeft());
    window->resize(place.size() - frame);
}

// Each of the program's windows, when first shown, makes the bench window move clear of it,
// after the window has taken its place.
class FirstShowWatcher : public QObject {
public:
    explicit FirstShowWatcher(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->isWidgetType()) {
            auto* w = static_cast<QWidget*>(object);
            if (window != nullptr && w != window.data() && w->windowType() == Qt::Window &&
                seen_.insert(w).second) {
                QTimer::singleShot(0, window.data(), Arrange);
            }
        }
        return false;
    }

private:
    std::set<QWidget*> seen_;
};

// The first time, the window opens beside the program's panel, which is already shown and
// keeps the keyboard; asked for again (Ctrl+B), it comes to the front and takes it.
void OpenBenchWindow() {
    if (window == nullptr) {
        QWidget* panel = bench::CreateBenchPanel(bench::TheBoard());
        window = new QScrollArea;
        window->setWidget(panel);
        window->setWidgetResizable(true);
        window->setFrameShape(QFrame::NoFrame);
        window->setWindowTitle(panel->windowTitle());
        window->setAccessibleName(panel->accessibleName());
        window->setAttribute(Qt::WA_QuitOnClose, false);  // closing it never ends the program
        static const bool watching = (qApp->installEventFilter(new FirstShowWatcher(qApp)), true);
        (void)watching;
        Arrange();
        // Shown without asking the window manager for the keyboard; activateWindow() below
        // still takes it when the window is asked for again.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

const BackendRegistration kBenchWindow("--bench", OpenBenchWindow);

}  // namespace
