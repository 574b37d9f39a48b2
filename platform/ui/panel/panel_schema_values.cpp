// The values of a panel file's texts: whole numbers within the range of what they size,
// finite numbers, booleans, enumeration names (no Markdown text format), and strings: a style
// sheet that loads and hides nothing, a text Qt takes as rich text holding text markup only,
// within the file's bounds on characters, elements and table cells of rich text.
#include <cmath>

#include <QTextDocument>

#include "platform/ui/panel/panel_schema_checker.h"
#include "platform/ui/panel/panel_schema_rules.h"
#include "platform/ui/panel/panel_schema_text.h"

namespace ui::schema {
namespace {

bool IsSymbol(const QString& text) {
    if (QStringView(text).trimmed().isEmpty()) return false;
    for (QChar c : text) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char(':') &&
            c != QLatin1Char('|') && !c.isSpace()) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool Checker::checkText(const Frame& f) {
    // The message is made only for a fault: this runs for every value in the file.
    auto what = [&f] {
        return f.property.isEmpty() ? QStringLiteral("<%1>").arg(f.element)
                                    : QStringLiteral("property \"%1\": <%2>").arg(f.property, f.element);
    };
    auto shown = [&f] { return f.text.trimmed().left(20); };
    auto range = [&](schema::Range r) {
        long long n = 0;
        return schema::ParseInt(f.text, r, &n) ||
               fail(QStringLiteral("%1 \"%2\" is not a whole number from %3 to %4")
                        .arg(what(), shown()).arg(r.min).arg(r.max));
    };
    switch (f.kind) {
    case Kind::kNumber:
        return range(schema::NumberRange(f.property));
    case Kind::kIntLeaf:
        return range(schema::LeafRange(f.element, stack_.back().kind, f.property));
    case Kind::kDouble: {
        bool ok = false;
        const double v = QStringView(f.text).trimmed().toDouble(&ok);
        return (ok && std::isfinite(v)) ||
               fail(QStringLiteral("%1 \"%2\" is not a finite number").arg(what(), shown()));
    }
    case Kind::kBool:
    case Kind::kBoolLeaf: {
        const QStringView t = QStringView(f.text).trimmed();
        return t == QLatin1String("true") || t == QLatin1String("false") ||
               fail(QStringLiteral("%1 \"%2\" is neither true nor false").arg(what(), shown()));
    }
    case Kind::kEnum:
        if (f.property == QLatin1String("textFormat")) {
            // Markdown names images by path, as <img> does.
            if (f.text.contains(QLatin1String("MarkdownText"))) {
                return fail(QStringLiteral("%1 \"%2\": Markdown text can load images from "
                                           "files; text in a panel holds text markup only")
                                .arg(what(), shown()));
            }
            if (Frame* w = widgetOf(); w != nullptr && f.text.contains(QLatin1String("RichText"))) {
                w->richFormat = true;
            }
        }
        [[fallthrough]];
    case Kind::kSet:
    case Kind::kEnumLeaf:
    case Kind::kCursorShape:
        return IsSymbol(f.text) ||
               fail(QStringLiteral("%1 \"%2\" is no enumeration value").arg(what(), shown()));
    case Kind::kString:
    case Kind::kCString:
        return checkString(f);
    default:
        return true;
    }
}

// The widget whose property the element just ended is (part of) the value of.
Frame* Checker::widgetOf() {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        if (it->kind == Kind::kWidget) return &*it;
        if (it->kind != Kind::kProperty && it->kind != Kind::kStringList) return nullptr;
    }
    return nullptr;
}

// A string shown in the panel: a style sheet loads nothing and hides nothing; a text Qt takes
// as rich text holds text markup only, within the bounds that keep its layout quick.
bool Checker::checkString(const Frame& f) {
    textTotal_ += f.text.size();
    if (textTotal_ > kMaxPanelTextTotal) {
        return fail(QStringLiteral("the strings of the file hold more than %1 characters in all")
                        .arg(kMaxPanelTextTotal));
    }
    // The line of the fault: where the string starts, and the line breaks before the fault.
    auto lineOf = [&f](qsizetype at) {
        return f.line + QStringView(f.text).left(at).count(QLatin1Char('\n'));
    };
    const QString where = QStringLiteral("property \"%1\"").arg(f.property);
    if (f.property == QLatin1String("styleSheet")) {
        if (const TextFault t = StyleSheetFault(f.text)) {
            return failAt(lineOf(t.at), QStringLiteral("%1: %2").arg(where, t.what));
        }
        return true;
    }
    // A label's text is rich when Qt takes it so or the label's textFormat says it is, which
    // may come after the text; any other text (a tool tip) only when Qt takes it so.
    const bool rich = Qt::mightBeRichText(f.text);
    Frame* widget = widgetOf();
    const bool maybeRich = f.property == QLatin1String("text") && widget != nullptr;
    if (!rich && !maybeRich) return true;
    // A text whose format is not known yet is counted apart: its counts join the file's when
    // the widget turns out to show it as rich text.
    RichTextCounts counts = rich ? rich_ : RichTextCounts{};
    const TextFault t = RichTextFault(f.text, &counts);
    if (rich) {
        rich_ = counts;
        return !t || failAt(lineOf(t.at), QStringLiteral("%1: %2").arg(where, t.what));
    }
    if (t && widget->textFault.isEmpty()) {
        widget->textFault = QStringLiteral("%1: %2").arg(where, t.what);
        widget->textFaultLine = lineOf(t.at);
    }
    widget->textCounts.elements += counts.elements;
    widget->textCounts.cells += counts.cells;
    return true;
}

}  // namespace ui::schema
