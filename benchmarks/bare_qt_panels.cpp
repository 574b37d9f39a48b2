// The yardstick for pinwork's start-up: a bare Qt 6 program that loads the same two panel
// files with QUiLoader (no Designer plugins), shows the first and ends once it has been
// painted, as `pinwork --quit-after 0` ends after its event loop has painted its panels.
//   bare_qt_panels FIRST.uir SECOND.uir
#include <memory>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QUiLoader>
#include <QWidget>

namespace {

// Ends the program after the first paint of the widget it watches.
class QuitAfterPaint : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && !quitting_) {
            quitting_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(object, event);
    }

private:
    bool quitting_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3) {
        return 2;
    }
    QCoreApplication::setLibraryPaths({});   // no Designer plugins
    QUiLoader loader;
    std::unique_ptr<QWidget> panels[2];
    for (int i = 0; i < 2; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i + 1]));
        if (!file.open(QIODevice::ReadOnly)) {
            return 1;
        }
        panels[i].reset(loader.load(&file));
        if (!panels[i]) {
            return 1;
        }
    }
    QuitAfterPaint quit;
    panels[0]->installEventFilter(&quit);
    panels[0]->show();
    return app.exec();
}
