// The program's icon: the drawing of resources/pinwork.svg in the sizes a window manager asks
// for, each read only when it is first drawn.
#include <algorithm>
#include <iterator>

#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QList>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>
#include <QRect>
#include <QSize>

#include "platform/ui/panel/ui_engine.h"

// The icon is compiled into this library; a static library's resources are registered by
// hand (outside any namespace, as Qt's macro requires).
static void RegisterIconResource() {
    Q_INIT_RESOURCE(pinwork);
}

namespace ui {

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The drawing of resources/pinwork.svg, rendered beforehand into the sizes a window manager
// asks for (scripts/render-icon.sh). A size is read only when it is first drawn, as PNG, which
// Qt reads itself, by a reader told the format and not to guess it: one that may guess (as
// adding a file to an icon does) loads every image-format plug-in to ask it, and the SVG one
// brings the SVG library. So the icon costs nothing at start but its list of sizes.
class ProgramIconEngine : public QIconEngine {
public:
    QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("pinwork-png"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int size : kIconSizes) sizes.append(QSize(size, size));
        return sizes;
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Loaded(size).actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Loaded(size).pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Loaded(size * scale).pixmap(size, scale, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatioF()
                                                         : 1.0;
        Loaded(rect.size() * scale).paint(painter, rect, Qt::AlignCenter, mode, state);
    }

private:
    // The icon of the sizes read so far, with the one that best draws `wanted` among them:
    // the smallest at least as large, else the largest. Qt's own icon engine then scales it
    // and makes its disabled and selected looks.
    const QIcon& Loaded(const QSize& wanted) {
        const int want = std::max(wanted.width(), wanted.height());
        int best = kIconSizes[std::size(kIconSizes) - 1];
        for (const int size : kIconSizes) {
            if (size >= want) {
                best = size;
                break;
            }
        }
        if (!read_.contains(best)) {
            read_.append(best);
            QImageReader reader(QStringLiteral(":/pinwork/pinwork-%1.png").arg(best), "png");
            reader.setAutoDetectImageFormat(false);
            loaded_.addPixmap(QPixmap::fromImageReader(&reader));
        }
        return loaded_;
    }

    QIcon loaded_;
    QList<int> read_;
};

}  // namespace

QIcon ProgramIcon() {
    static const bool registered = (RegisterIconResource(), true);
    (void)registered;
    return QIcon(new ProgramIconEngine);
}

}  // namespace ui
