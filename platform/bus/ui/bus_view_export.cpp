// The bus view's exports: the chart's data as CSV, a picture of the window as PNG and the
// shown accesses as a VCD line trace, each asked for with a file dialog and written whole or
// not at all.
#include "platform/bus/ui/bus_view.h"

#include <string>
#include <string_view>

#include <QBuffer>
#include <QByteArray>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/bus/bus_export.h"

namespace ui {

bool BusView::ExportCsv(const QString& path, QString* error) {
    std::string why;
    const bool ok = WriteBusCsv(timeline_, path.toStdString(), &why);
    if (!ok && error != nullptr) *error = QString::fromStdString(why);
    return ok;
}

// The picture is made in memory, then written as every export is: whole or not at all, with
// the reason when not.
bool BusView::ExportPng(const QString& path, QString* error) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!grab().save(&buffer, "PNG")) {
        if (error != nullptr) *error = tr("cannot make the picture for %1").arg(path);
        return false;
    }
    std::string why;
    if (WriteExportFile(path.toStdString(), std::string_view(png.constData(), png.size()), &why)) {
        return true;
    }
    if (error != nullptr) *error = QString::fromStdString(why);
    return false;
}

bool BusView::ExportVcd(const QString& path, QString* error) {
    std::string why;
    const bool ok = WriteBusVcd(timeline_, shown_, path.toStdString(), &why);
    if (!ok && error != nullptr) *error = QString::fromStdString(why);
    return ok;
}

void BusView::AskAndExport(const QString& title, const QString& filter,
                           bool (BusView::*write)(const QString&, QString*)) {
    const QString path = QFileDialog::getSaveFileName(this, title, QString(), filter);
    if (path.isEmpty()) return;
    QString error;
    if (!(this->*write)(path, &error)) QMessageBox::warning(this, title, error);
}

}  // namespace ui
