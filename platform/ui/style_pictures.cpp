// The style's own pictures read before the first paint without the image-format plug-ins, and
// the plug-in paths set aside for such one-off work.
#include <functional>

#include <QApplication>
#include <QCoreApplication>
#include <QLatin1String>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QStyle>

#include "platform/ui/panel/ui_engine.h"

namespace ui {

// Fusion, the style Qt takes where the desktop names none, draws every group box's frame from
// a PNG among Qt's own resources, loaded by its file name at the first paint. Given a file
// name, Qt's image reader first has every image-format plug-in loaded to ask whether it reads
// the format (the SVG one brings Qt SVG with it), and only then reads the PNG itself: that
// would come before the program's first panel is on the screen. Loaded here, with no plug-in
// path for the moment it takes, the picture is read by Qt's own reader and kept in the pixmap
// cache, where the style finds it; the paths are back before any window is made, and every
// plug-in can be had for whatever comes later. Under another style, or a Qt that names the
// picture otherwise, this reads nothing and changes nothing.
void PreloadStylePictures() {
    const QStyle* style = QApplication::style();
    if (style == nullptr || style->name() != QLatin1String("fusion")) {
        return;
    }
    WithoutPluginPaths([] {
        QPixmap frame;
        frame.load(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
    });
}

void WithoutPluginPaths(const std::function<void()>& run) {
    const QStringList paths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    run();
    QCoreApplication::setLibraryPaths(paths);
}

}  // namespace ui
