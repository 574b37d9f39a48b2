/*
 * Runs the SCPI line server inside the Qt event loop and locks a panel while a client controls it.
 * Start builds the service and the server and begins to listen; from then on socket activity,
 * panel timer ticks, a one-second timer and the Local button all end in Settle, which pumps the
 * server and matches the socket notifiers to what it waits for. The service reaches the panels
 * through ShowRemote, which shows the bar and puts an event filter on the application. One Remote
 * object, made on first use, holds all this state.
 */
#include "platform/ui/remote_panel.h"

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/core/stop_requests.h"
#include "platform/net/remote_service.h"
#include "platform/ui/panel/ui_engine.h"

namespace ui {
namespace {

// A loopback address: unless --serve names another, only programs on the same machine can connect.
constexpr const char* kDefaultAddress = "127.0.0.1:5025";

// The bar the engine adds at the foot of a panel in remote.
QWidget* MakeBar(QWidget* root, const std::function<void()>& local) {
    // The bar is a child of the panel's root, so it is destroyed with the panel.
    auto* bar = new QFrame(root);
    bar->setObjectName(QStringLiteral("remoteBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(bar);
    auto* lamp = new QLabel(QStringLiteral("Remote"), bar);
    lamp->setObjectName(QStringLiteral("remoteIndicator"));
    lamp->setAccessibleName(QStringLiteral("Remote"));
    QFont bold = lamp->font();
    bold.setBold(true);
    lamp->setFont(bold);
    lamp->setStyleSheet(QStringLiteral("color: white; background: #b03030; padding: 2px 8px;"));
    auto* why = new QLabel(QStringLiteral("A client controls the instrument over SCPI: the "
                                          "panel's controls are locked."), bar);
    why->setWordWrap(true);
    // The ampersand makes Alt+C the button's mnemonic, and the accessible name is set separately
    // to give the word without it.
    auto* button = new QPushButton(QStringLiteral("Lo&cal"), bar);
    button->setObjectName(QStringLiteral("localButton"));
    button->setAccessibleName(QStringLiteral("Local"));
    button->setToolTip(QStringLiteral("Take the panel back from the remote client (Alt+C)"));
    QObject::connect(button, &QPushButton::clicked, bar, local);
    row->addWidget(lamp);
    row->addWidget(why, 1);
    row->addWidget(button);
    // A box layout takes the bar as its last item. A grid gets a new row below the existing ones,
    // with column span -1 stretching the bar to the right edge.
    if (auto* box = qobject_cast<QBoxLayout*>(root->layout())) {
        box->addWidget(bar);
    } else if (auto* grid = qobject_cast<QGridLayout*>(root->layout())) {
        grid->addWidget(bar, grid->rowCount(), 0, 1, -1);
    } else {
        // With no layout the bar goes just below the old bottom edge and the root then grows by
        // the bar's height: a root 400 high with a bar of 30 puts the bar at y 400 and becomes
        // 430. The geometry must be set before the resize, since it uses the old height.
        bar->adjustSize();
        bar->setGeometry(0, root->height(), root->width(), bar->sizeHint().height());
        root->resize(root->width(), root->height() + bar->height());
    }
    bar->hide();
    return bar;
}

// Keeps the operator's hands off a panel in remote: clicks, keys (but Tab, to reach the
// Local key) and mnemonics aimed at its controls go nowhere; the bar takes them.
class PanelLock : public QObject {
public:
    PanelLock(QWidget* root, QWidget* bar) : root_(root), bar_(bar) {}

protected:
    // The filter sits on the application, so it sees the events of every object in the program.
    // Returning false lets an event through, true swallows it; only input events aimed at this
    // panel outside its bar get as far as true.
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            break;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(object);
        // Objects that are not widgets pass, and so do other windows' widgets. Once the panel is
        // destroyed root_ reads null and the filter stops nothing.
        if (widget == nullptr || root_.isNull() || !(widget == root_ || root_->isAncestorOf(widget)))
            return false;
        if (!bar_.isNull() && (widget == bar_ || bar_->isAncestorOf(widget))) return false;
        // Both press and release of Tab and Shift+Tab (Backtab) pass, so that focus can still move
        // to the Local button.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return false;
        }
        // A locked control claims no key for itself, so the window's shortcuts (the Local
        // key among them) get every one.
        if (event->type() == QEvent::ShortcutOverride) event->ignore();
        return true;
    }

private:
    QPointer<QWidget> root_;
    QPointer<QWidget> bar_;
};

class Remote : public QObject, public net::RemoteDisplay {
public:
    // The order matters: the address is parsed before anything is built, the server is attached to
    // the service before it listens, and the tick observer and timer are set only once listening
    // has succeeded.
    bool Start(const std::string& address, const std::string& backend, std::string* error) {
        const net::RemoteFactory& factory = net::RemoteServiceFactory();
        if (!factory) {
            *error = "--serve: this program has no remote-control service";
            return false;
        }
        std::string host;
        int port = 0;
        if (!net::ParseListenAddress(address.empty() ? kDefaultAddress : address, &host, &port,
                                     error)) {
            *error = "--serve: " + *error;
            return false;
        }
        service_ = factory(net::RemoteContext{backend, this});
        server_ = std::make_unique<net::LineServer>(service_.get(), net::Limits{},
                                                     MonotonicSeconds);
        service_->Attach(server_.get());
        if (!server_->Listen(host, port, error)) {
            *error = "--serve: " + *error;
            return false;
        }
        std::printf("pinwork: serving SCPI on %s\n", server_->Address().c_str());
        // When stdout is a pipe or file it is block-buffered, and a script waiting for this line
        // to learn the address would not see it without the flush.
        std::fflush(stdout);
        SetTimerTickDoneObserver([this] {
            service_->AfterTick();
            Settle();
        });
        // Settles once a second even when no socket is ready and no panel timer ticks, so that
        // server work depending on time alone is not held up.
        auto* idle = new QTimer(this);
        connect(idle, &QTimer::timeout, this, [this] { Settle(); });
        idle->start(1000);
        // The first call creates the notifiers for the sockets the server already waits on;
        // without it they would go unwatched until a tick or the idle timer.
        Settle();
        return true;
    }

    void ShowRemote(int panel, bool remote) override {
        Panel* p = FindPanel(panel);
        if (p == nullptr || !p->root) return;
        QWidget* root = p->root.get();
        // The pointer is null the first time, and again after the panel and its bar were
        // destroyed; either way a new bar is made for the current root.
        QPointer<QWidget>& bar = bars_[panel];
        if (bar.isNull()) {
            bar = MakeBar(root, [this] {
                service_->LocalKey();
                Settle();
            });
        }
        bar->setVisible(remote);
        if (remote) {
            // The window grows by the bar where its layout would otherwise squeeze the panel.
            root->layout() != nullptr ? root->layout()->activate() : false;
            // Only ever grows the window: with a hint of 334, a height of 300 becomes 334 and 400
            // stays. Activating the layout first makes the hint count the bar just shown.
            const int wanted = root->sizeHint().height();
            if (root->height() < wanted) root->resize(root->width(), wanted);
        }
        // The count check keeps a repeated call from adding a second filter. It goes on qApp
        // because a filter on the root would not see events sent to its child controls.
        if (remote && locks_.count(panel) == 0) {
            locks_[panel] = std::make_unique<PanelLock>(root, bar);
            qApp->installEventFilter(locks_[panel].get());
        } else if (!remote) {
            locks_.erase(panel);  // its destructor takes the filter out
        }
    }

    int Port() const { return server_ ? server_->Port() : 0; }

    // Uses find rather than the index operator so that asking about a panel does not add an empty
    // entry.
    QWidget* Bar(int panel) {
        const auto it = bars_.find(panel);
        return it == bars_.end() ? nullptr : it->second.data();
    }

private:
    // The server's work after anything happened, and the notifiers brought in line with
    // what it now waits for.
    void Settle() {
        // Pumping comes first because it may change which sockets the server waits on, and the
        // poll set is read from the result.
        server_->Pump();
        std::map<int, short> wanted;
        for (const pollfd& p : server_->PollSet()) wanted[p.fd] = p.events;
        for (auto it = watched_.begin(); it != watched_.end();) {
            if (wanted.count(it->first) == 0) {
                // Settle can be running inside this very notifier's activated signal, through
                // Ready, so the notifier is silenced at once but deleted only when control is back
                // in the event loop.
                it->second.read->setEnabled(false);
                it->second.write->setEnabled(false);
                it->second.read->deleteLater();
                it->second.write->deleteLater();
                it = watched_.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& [fd, events] : wanted) {
            Watch& w = watched_[fd];
            if (w.read == nullptr) {
                w.read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
                w.write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
                connect(w.read, &QSocketNotifier::activated, this,
                        [this, fd] { Ready(fd, POLLIN); });
                connect(w.write, &QSocketNotifier::activated, this,
                        [this, fd] { Ready(fd, POLLOUT); });
            }
            w.read->setEnabled((events & POLLIN) != 0);
            // A socket with room in its send buffer counts as writable all the time, so this
            // notifier is on only while the server asks for POLLOUT; left on, it would fire
            // without pause.
            w.write->setEnabled((events & POLLOUT) != 0);
        }
    }

    // Gives the server the pollfd that poll() would have filled in, with the ready event in both
    // events and revents. A descriptor no longer watched is ignored.
    void Ready(int fd, short what) {
        const auto it = watched_.find(fd);
        if (it == watched_.end()) return;
        server_->Handle(pollfd{fd, what, what});
        Settle();
    }

    // The notifiers are children of the Remote object; null pointers mark an entry Settle has just
    // added and must still fill.
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };
    std::unique_ptr<net::RemoteService> service_;
    std::unique_ptr<net::LineServer> server_;  // after the service: closed before it goes
    std::map<int, Watch> watched_;
    // The panels own the bars, so these pointers turn null by themselves when a panel goes.
    std::map<int, QPointer<QWidget>> bars_;
    std::map<int, std::unique_ptr<PanelLock>> locks_;
};

Remote* g_remote = nullptr;  // lives as long as the process

}  // namespace

bool StartRemote(const std::string& address, const std::string& backend, std::string* error) {
    if (g_remote == nullptr) g_remote = new Remote;
    return g_remote->Start(address, backend, error);
}

int RemotePort() {
    return g_remote == nullptr ? 0 : g_remote->Port();
}

QWidget* RemoteBar(int panel) {
    return g_remote == nullptr ? nullptr : g_remote->Bar(panel);
}

}  // namespace ui

