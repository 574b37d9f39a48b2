#include "platform/ui/panel_loader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUiLoader>
#include <QWidget>
#include <QXmlStreamReader>

#include "platform/ui/chooser_widget.h"
#include "platform/ui/led_widget.h"
#include "platform/ui/numeric_widgets.h"
#include "platform/ui/panel_binding.h"
#include "platform/ui/switch_widget.h"
#include "platform/ui/timer_widget.h"

namespace ui {
namespace {

// Deeper nesting than any sensible panel, and well short of what the loader's recursion
// could survive.
constexpr int kMaxXmlDepth = 100;

QWidget* CreateControlWidget(const QString& className, QWidget* parent) {
    if (className == QLatin1String("PwLed")) return new PwLed(parent);
    if (className == QLatin1String("PwSwitch")) return new PwSwitch(parent);
    if (className == QLatin1String("PwNumeric")) return new PwNumeric(parent);
    if (className == QLatin1String("PwRealNumeric")) return new PwRealNumeric(parent);
    if (className == QLatin1String("PwChooser")) return new PwChooser(parent);
    if (className == QLatin1String("PwTimer")) return new PwTimer(parent);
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

bool ReadWhole(const QString& path, QByteArray* bytes, QString* fault) {
    QFile file(path);
    if (!file.exists()) {
        *fault = QStringLiteral("file not found");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *fault = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *fault = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return false;
    }
    return true;
}

// Well-formed XML with a Designer <ui> root, before the loader sees it: the loader's own
// reports are vaguer and it recurses once per nesting level.
bool CheckXml(const QByteArray& bytes, QString* fault) {
    QXmlStreamReader xml(bytes);
    int depth = 0;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (!sawRoot && xml.name() != QLatin1String("ui")) {
                *fault = QStringLiteral("not a Qt Designer file (root element <%1>, not <ui>)")
                             .arg(xml.name());
                return false;
            }
            sawRoot = true;
            if (++depth > kMaxXmlDepth) {
                *fault = QStringLiteral("elements nested deeper than %1 at line %2")
                             .arg(kMaxXmlDepth).arg(xml.lineNumber());
                return false;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    if (xml.hasError()) {
        *fault = QStringLiteral("malformed XML at line %1, column %2: %3")
                     .arg(xml.lineNumber()).arg(xml.columnNumber()).arg(xml.errorString());
        return false;
    }
    if (!sawRoot) {
        *fault = QStringLiteral("malformed XML: no elements");
        return false;
    }
    return true;
}

std::unique_ptr<QWidget> Build(const QByteArray& bytes, const QString& path, QString* fault) {
    // The loader's constructor loads every Designer plugin on the library path (one of them
    // pulls in Qt Quick). Panel files use no plugins: it is made with the path empty.
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    StrictLoader loader;
    QCoreApplication::setLibraryPaths(libraryPaths);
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
        return root;
    }
    return nullptr;
}

QString OneLine(QString text) {
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
}

}  // namespace

bool LoadPanelFile(const QString& fileName, int resource, const QStringList& searchDirs,
                   LoadedPanel* panel, QString* where, QString* fault) {
    *where = fileName;
    QString path;
    QByteArray bytes;
    bool ok = Locate(fileName, searchDirs, &path, fault);
    if (ok) {
        *where = path;
        ok = ReadWhole(path, &bytes, fault);
    }
    if (ok && resource != 1) {
        *fault = QStringLiteral("no resource %1: a panel file holds one panel, resource 1")
                     .arg(resource);
        ok = false;
    }
    if (ok) {
        ok = CheckXml(bytes, fault);
    }
    std::unique_ptr<QWidget> root;
    if (ok) {
        root = Build(bytes, path, fault);
        ok = root != nullptr;
    }
    if (ok) {
        ok = BindPanel(root.get(), panel, fault);
    }
    if (!ok) {
        *fault = OneLine(*fault);
        return false;
    }
    panel->root = std::move(root);
    return true;
}

}  // namespace ui
