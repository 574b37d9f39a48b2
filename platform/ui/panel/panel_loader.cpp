#include "platform/ui/panel/panel_loader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUiLoader>
#include <QWidget>

#include "platform/ui/controls/chooser_widget.h"
#include "platform/ui/controls/led_widget.h"
#include "platform/ui/controls/numeric_widgets.h"
#include "platform/ui/controls/switch_widget.h"
#include "platform/ui/controls/text_widget.h"
#include "platform/ui/controls/timer_widget.h"
#include "platform/ui/panel/panel_binding.h"
#include "platform/ui/panel/panel_file.h"
#include "platform/ui/panel/panel_requirements.h"
#include "platform/ui/panel/panel_schema.h"
#include "platform/ui/panel/panel_text_guard.h"
#include "platform/ui/panel/ui_engine.h"

namespace ui {
namespace {

QWidget* CreateControlWidget(const QString& className, QWidget* parent) {
    if (className == QLatin1String("PwLed")) return new PwLed(parent);
    if (className == QLatin1String("PwSwitch")) return new PwSwitch(parent);
    if (className == QLatin1String("PwNumeric")) return new PwNumeric(parent);
    if (className == QLatin1String("PwRealNumeric")) return new PwRealNumeric(parent);
    if (className == QLatin1String("PwChooser")) return new PwChooser(parent);
    if (className == QLatin1String("PwTimer")) return new PwTimer(parent);
    if (className == QLatin1String("PwText")) return new PwText(parent);
    return nullptr;
}

// The stock loader makes a base class of a class it cannot build, or leaves the widget out:
// both become faults here, as does a layout it cannot build.
class StrictLoader : public QUiLoader {
public:
    QString fault;

    QWidget* createWidget(const QString& className, QWidget* parent,
                          const QString& name) override {
        QWidget* w = CreateControlWidget(className, parent);
        if (w == nullptr) {
            w = QUiLoader::createWidget(className, parent, name);
        }
        if (w == nullptr) {
            note(QStringLiteral("widget \"%1\" of class %2 cannot be built").arg(name, className));
            return nullptr;
        }
        // "Line" is Designer's name for a QFrame drawn as a line.
        const QString built = QString::fromLatin1(w->metaObject()->className());
        if (built != className && className != QLatin1String("Line")) {
            note(QStringLiteral("widget \"%1\" of class %2 cannot be built (it would become a %3)")
                     .arg(name, className, built));
        }
        return w;
    }

    QLayout* createLayout(const QString& className, QObject* parent,
                          const QString& name) override {
        QLayout* l = QUiLoader::createLayout(className, parent, name);
        if (l == nullptr) {
            note(QStringLiteral("layout \"%1\" of class %2 cannot be built").arg(name, className));
            // The form builder goes on with the layout it asked for: it gets a plain one, and
            // the load fails on the fault.
            l = QUiLoader::createLayout(QStringLiteral("QVBoxLayout"), parent, name);
        }
        return l;
    }

private:
    void note(const QString& f) {
        if (fault.isEmpty()) {
            fault = f;
        }
    }
};

// The loader reports some faults only as Qt warnings: they are collected during a load, so
// that a failed load writes one line of its own and nothing else.
QStringList* g_loaderMessages = nullptr;

void CollectMessage(QtMsgType /*type*/, const QMessageLogContext& /*context*/,
                    const QString& message) {
    if (g_loaderMessages != nullptr) {
        g_loaderMessages->append(message);
    }
}

bool Locate(const QString& fileName, const QStringList& searchDirs, QString* path,
            QString* fault) {
    if (fileName.isEmpty()) {
        *fault = QStringLiteral("no file name given");
        return false;
    }
    if (fileName.contains(QLatin1Char('/'))) {
        *path = fileName;
        return true;
    }
    for (const QString& dir : searchDirs) {
        const QString candidate = QDir(dir).filePath(fileName);
        if (QFileInfo::exists(candidate)) {
            *path = candidate;
            return true;
        }
    }
    *fault = QStringLiteral("file not found (looked in %1)").arg(searchDirs.join(QLatin1String(", ")));
    return false;
}

std::unique_ptr<QWidget> Build(const QByteArray& bytes, const QString& path, QString* fault) {
    // The loader's constructor loads every Designer plugin on the library path (one of them
    // pulls in Qt Quick). Panel files use no plugins: it is made with the path empty.
    std::unique_ptr<StrictLoader> made;
    WithoutPluginPaths([&made] { made = std::make_unique<StrictLoader>(); });
    StrictLoader& loader = *made;
    loader.setWorkingDirectory(QFileInfo(path).absoluteDir());

    QStringList messages;
    g_loaderMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(CollectMessage);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<QWidget> root(loader.load(&buffer, nullptr));
    qInstallMessageHandler(previous);
    g_loaderMessages = nullptr;

    if (!loader.fault.isEmpty()) {
        *fault = loader.fault;
    } else if (!messages.isEmpty()) {
        *fault = messages.first();
    } else if (root == nullptr) {
        *fault = loader.errorString().isEmpty() ? QStringLiteral("no panel in the file")
                                                : loader.errorString();
    } else {
        // Nothing of the panel is laid out yet: its text documents have read nothing.
        RefuseTextResources(root.get());
        *fault = PanelTextFault(root.get());
        if (fault->isEmpty()) return root;
    }
    return nullptr;
}

QString OneLine(QString text) {
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
}

}  // namespace

// A panel whose layout needs more room than any screen gives would have the window system
// allocate a window of that size.
constexpr int kMaxPanelExtent = 2 * kMaxPanelPixels;

bool PanelFitsAScreen(QWidget* root, QString* fault) {
    const QSize need = root->minimumSizeHint().expandedTo(root->minimumSize());
    if (need.width() <= kMaxPanelExtent && need.height() <= kMaxPanelExtent) {
        return true;
    }
    *fault = QStringLiteral("the panel needs at least %1 x %2 pixels, more than the %3 x %3 a "
                            "panel may take").arg(need.width()).arg(need.height())
                 .arg(kMaxPanelExtent);
    return false;
}

bool LoadPanelFile(const QString& fileName, int resource, const QStringList& searchDirs,
                   LoadedPanel* panel, QString* where, QString* fault) {
    *where = fileName;
    QString path;
    QByteArray bytes;
    bool ok = Locate(fileName, searchDirs, &path, fault);
    if (ok) {
        *where = path;
        ok = ReadPanelFile(path, &bytes, fault);
    }
    if (ok && resource != 1) {
        *fault = QStringLiteral("no resource %1: a panel file holds one panel, resource 1")
                     .arg(resource);
        ok = false;
    }
    if (ok) {
        ok = CheckPanelXml(bytes, fault);
    }
    std::unique_ptr<QWidget> root;
    if (ok) {
        root = Build(bytes, path, fault);
        ok = root != nullptr;
    }
    if (ok) {
        ok = BindPanel(root.get(), panel, fault);
    }
    // A file of the program's own is a working panel: every control, callback and property
    // the program relies on is there.
    if (ok) {
        ok = CheckPanelNeeds(root.get(), *panel, NeedsOfFile(fileName), fault);
    }
    if (!ok) {
        *fault = OneLine(*fault);
        return false;
    }
    panel->root = std::move(root);
    return true;
}

}  // namespace ui
