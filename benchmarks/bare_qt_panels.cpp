// The yardstick for pinwork's start-up: a bare Qt 6 program that loads the same two panel
// files with QUiLoader (no Designer plugins), shows the first and ends as soon as its event
// loop runs, just as `pinwork --quit-after 0` does.
//   bare_qt_panels FIRST.uir SECOND.uir
#include <memory>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QUiLoader>
#include <QWidget>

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
    panels[0]->show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
