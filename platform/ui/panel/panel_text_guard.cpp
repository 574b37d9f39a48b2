#include "platform/ui/panel/panel_text_guard.h"

#include <QImage>
#include <QLabel>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include "platform/ui/panel/panel_schema_text.h"

namespace ui {
namespace {

// A text document asks its parent's loadResource(int, QUrl) first and reads the URL as a file
// when the answer is empty; an image still missing after that is read by path. This parent
// answers every request with a resource that is there but holds nothing: a one-pixel clear
// image, or an empty text (a style sheet or document).
class ResourceRefuser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE QVariant loadResource(int type, const QUrl& /*name*/) {
        if (type == QTextDocument::ImageResource) {
            QImage clear(1, 1, QImage::Format_ARGB32);
            clear.fill(Qt::transparent);
            return clear;
        }
        return QStringLiteral(" ");
    }
};

QList<QWidget*> WidgetsOf(QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    return widgets;
}

QString Named(const QWidget* w) {
    return QStringLiteral("widget \"%1\"").arg(w->objectName());
}

}  // namespace

void RefuseTextResources(QWidget* root) {
    for (QTextDocument* doc : root->findChildren<QTextDocument*>()) {
        QObject* holder = doc->parent();
        if (holder == nullptr || qobject_cast<ResourceRefuser*>(holder) != nullptr) continue;
        // The refuser takes the document's place among its holder's children, so the document
        // is deleted as before, with its holder.
        auto* refuser = new ResourceRefuser(holder);
        doc->setParent(refuser);
    }
}

QString PanelTextFault(QWidget* root) {
    RichTextCounts counts;
    for (QWidget* w : WidgetsOf(root)) {
        if (const TextFault f = StyleSheetFault(w->styleSheet())) {
            return QStringLiteral("%1: its style sheet: %2").arg(Named(w), f.what);
        }
        for (const QString& tip : {w->toolTip(), w->whatsThis()}) {
            if (!Qt::mightBeRichText(tip)) continue;
            if (const TextFault f = RichTextFault(tip, &counts)) {
                return QStringLiteral("%1: its tool tip: %2").arg(Named(w), f.what);
            }
        }
        const auto* label = qobject_cast<QLabel*>(w);
        if (label == nullptr) continue;
        const Qt::TextFormat format = label->textFormat();
        if (format == Qt::MarkdownText) {
            return QStringLiteral("%1: Markdown text can load images from files").arg(Named(w));
        }
        const bool rich = format == Qt::RichText ||
                          (format == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (!rich) continue;
        if (const TextFault f = RichTextFault(label->text(), &counts)) {
            return QStringLiteral("%1: its text: %2").arg(Named(w), f.what);
        }
    }
    return {};
}

}  // namespace ui

#include "panel_text_guard.moc"
