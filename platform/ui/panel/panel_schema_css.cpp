#include "platform/ui/panel/panel_schema_css.h"

#include <algorithm>
#include <vector>

#include "platform/ui/panel/panel_schema.h"

namespace ui::css {

// As Qt's rich-text parser takes white space (a no-break space among it).
bool IsSpace(QChar c) { return c.isSpace(); }

bool Is(QStringView name, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [name](std::string_view n) {
        return name.compare(QLatin1String(n.data(), static_cast<qsizetype>(n.size())),
                            Qt::CaseInsensitive) == 0;
    });
}

bool StartsWith(QStringView text, qsizetype at, QLatin1String what) {
    return text.size() - at >= what.size() &&
           text.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

QString Shown(QStringView text) { return text.left(40).toString(); }

namespace {

// 200 pt at 96 pixels an inch.
constexpr double kMaxFontPixels = kMaxFontPoints * 96.0 / 72.0;

bool IsLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

TextFault Fault(qsizetype at, const QString& what) { return TextFault{at, what}; }

// A number with its unit, as a value holds it.
struct Number {
    double value;
    QStringView unit;
    qsizetype at;
};

// The numbers of `value` outside any parentheses (the arguments of rgb() or a gradient are
// no lengths); words with digits in them (h1, x1) are skipped whole.
std::vector<Number> Numbers(QStringView value) {
    std::vector<Number> numbers;
    int parens = 0;
    qsizetype i = 0;
    while (i < value.size()) {
        const QChar c = value[i];
        if (c == u'(') { ++parens; ++i; continue; }
        if (c == u')') { --parens; ++i; continue; }
        if (c == u'"' || c == u'\'') {
            const qsizetype end = value.indexOf(c, i + 1);
            i = end < 0 ? value.size() : end + 1;
            continue;
        }
        if (c == u'#' || IsLetter(c) || c == u'_') {
            ++i;
            while (i < value.size() && (IsLetter(value[i]) || IsDigit(value[i]) ||
                                        value[i] == u'-' || value[i] == u'_')) ++i;
            continue;
        }
        const bool sign = (c == u'-' || c == u'+') && i + 1 < value.size() &&
                          (IsDigit(value[i + 1]) || value[i + 1] == u'.');
        if (IsDigit(c) || sign || (c == u'.' && i + 1 < value.size() && IsDigit(value[i + 1]))) {
            const qsizetype start = i;
            if (sign) ++i;
            while (i < value.size() && (IsDigit(value[i]) || value[i] == u'.')) ++i;
            const QStringView digits = value.mid(start, i - start);
            const qsizetype unitStart = i;
            while (i < value.size() && (IsLetter(value[i]) || value[i] == u'%')) ++i;
            bool ok = false;
            const double v = digits.left(24).toDouble(&ok);
            if (parens == 0) {
                numbers.push_back({ok && digits.size() <= 24 ? v : 1e300,
                                   value.mid(unitStart, i - unitStart), start});
            }
            continue;
        }
        ++i;
    }
    return numbers;
}

// A font size as a style gives it: points or pixels, within what a panel's fonts may be.
TextFault FontSizeFault(const Number& n, qsizetype base) {
    const bool points = n.unit.compare(QLatin1String("pt"), Qt::CaseInsensitive) == 0;
    const bool pixels = n.unit.compare(QLatin1String("px"), Qt::CaseInsensitive) == 0;
    if ((points && n.value >= kMinFontPoints && n.value <= kMaxFontPoints) ||
        (pixels && n.value >= kMinFontPoints && n.value <= kMaxFontPixels)) {
        return {};
    }
    return Fault(base + n.at, QStringLiteral("the font size \"%1%2\" is not from %3 to %4 pt "
                                             "(or %3 to %5 px)")
                                  .arg(n.value).arg(n.unit.left(8)).arg(kMinFontPoints)
                                  .arg(kMaxFontPoints).arg(static_cast<int>(kMaxFontPixels)));
}

// What a value of `property` may not be; `at` is where the value starts in the text.
TextFault ValueFault(QStringView property, QStringView value, qsizetype at, Use use) {
    if (Is(property, {"font-size"})) {
        const auto numbers = Numbers(value);
        if (numbers.size() != 1) {
            // Named sizes (small, x-large) are Qt's own, within bounds, in rich text only.
            if (use == Use::kRichText && numbers.empty()) return {};
            return Fault(at, QStringLiteral("the font size \"%1\" is not one size in pt or px")
                                 .arg(Shown(value.trimmed())));
        }
        return FontSizeFault(numbers.front(), at);
    }
    if (Is(property, {"font"})) {
        for (const Number& n : Numbers(value)) {
            if (!n.unit.isEmpty()) {
                if (TextFault f = FontSizeFault(n, at)) return f;
            }
        }
        return {};
    }
    if (use == Use::kRichText) return {};
    if (Is(property, {"color", "selection-color"})) {
        const QString v = value.trimmed().toString().toLower();
        const bool hex8 = v.startsWith(u'#') && v.size() == 9;
        if (v.contains(QLatin1String("transparent")) || v.contains(QLatin1String("rgba")) ||
            v.contains(QLatin1String("hsva")) || v.contains(QLatin1String("hsla")) || hex8) {
            return Fault(at, QStringLiteral("the text colour \"%1\" is not opaque: it can make "
                                            "the text invisible").arg(Shown(value.trimmed())));
        }
        return {};
    }
    if (property.startsWith(QLatin1String("border"), Qt::CaseInsensitive) ||
        property.startsWith(QLatin1String("margin"), Qt::CaseInsensitive) ||
        property.startsWith(QLatin1String("padding"), Qt::CaseInsensitive) ||
        Is(property, {"spacing"})) {
        for (const Number& n : Numbers(value)) {
            const bool unit = n.unit.isEmpty() || Is(n.unit, {"px", "pt"});
            if (!unit || n.value < 0 || n.value > kMaxStyleLength) {
                return Fault(at + n.at, QStringLiteral("\"%1\" of %2 is not a length from 0 to "
                                                       "%3 px")
                                            .arg(Shown(value.mid(n.at).left(value.mid(n.at).indexOf(u' ') < 0 ? 40 : value.mid(n.at).indexOf(u' '))),
                                                 property.toString())
                                            .arg(kMaxStyleLength));
            }
        }
    }
    return {};
}

// Whether a style sheet of a panel may set `property`, with the reason when not.
QString PropertyFault(QStringView p, Use use) {
    if (p.startsWith(QLatin1String("qproperty-"), Qt::CaseInsensitive)) {
        return QStringLiteral("sets a property of the control itself");
    }
    if (Is(p, {"opacity"})) return QStringLiteral("can make the control invisible");
    if (Is(p, {"image", "border-image", "background-image", "list-style-image", "icon"}) ||
        p.endsWith(QLatin1String("-icon"), Qt::CaseInsensitive)) {
        return QStringLiteral("loads an image");
    }
    if (use == Use::kRichText) return {};
    if (Is(p, {"width", "height", "min-width", "max-width", "min-height", "max-height"})) {
        return QStringLiteral("can hide the control or break its layout (the panel's size "
                              "properties size a control)");
    }
    static const std::initializer_list<std::string_view> kAllowed = {
        "color", "background-color", "background", "alternate-background-color",
        "selection-color", "selection-background-color", "gridline-color",
        "font", "font-family", "font-size", "font-style", "font-weight", "text-decoration",
        "text-align",
        "border", "border-top", "border-right", "border-bottom", "border-left",
        "border-color", "border-top-color", "border-right-color", "border-bottom-color",
        "border-left-color", "border-style", "border-top-style", "border-right-style",
        "border-bottom-style", "border-left-style", "border-width", "border-top-width",
        "border-right-width", "border-bottom-width", "border-left-width", "border-radius",
        "border-top-left-radius", "border-top-right-radius", "border-bottom-left-radius",
        "border-bottom-right-radius", "margin", "margin-top", "margin-right", "margin-bottom",
        "margin-left", "padding", "padding-top", "padding-right", "padding-bottom",
        "padding-left", "spacing"};
    if (Is(p, kAllowed)) return {};
    return QStringLiteral("is not one a panel's style sheet may set (colours, fonts, borders, "
                          "margins and paddings)");
}

}  // namespace

// What in the text can load a file whatever the property: url(), an @ rule (@import) and
// backslash escapes, with which "url(" or "@import" can be written without those letters.
TextFault LoadingFault(QStringView css, qsizetype base) {
    for (qsizetype i = 0; i < css.size(); ++i) {
        const QChar c = css[i];
        if (c == u'\\') {
            return Fault(base + i, QStringLiteral("a backslash escape, which a panel's style "
                                                  "may not use"));
        }
        if (c == u'@') {
            return Fault(base + i, QStringLiteral("an @ rule (@import loads a file), which a "
                                                  "panel's style may not use"));
        }
        if (StartsWith(css, i, QLatin1String("url"))) {
            qsizetype j = i + 3;
            while (j < css.size() && IsSpace(css[j])) ++j;
            if (j < css.size() && css[j] == u'(') {
                return Fault(base + i, QStringLiteral("url() loads a file, which a panel's style "
                                                      "may not do"));
            }
        }
    }
    return {};
}

// The declarations "name: value; ..." of `css`, which starts at `base` in the whole text.
TextFault DeclarationsFault(QStringView css, qsizetype base, Use use) {
    qsizetype i = 0;
    while (i < css.size()) {
        // One declaration: up to a ';' outside strings and parentheses.
        qsizetype end = i;
        int parens = 0;
        while (end < css.size()) {
            const QChar c = css[end];
            if (c == u'"' || c == u'\'') {
                const qsizetype close = css.indexOf(c, end + 1);
                end = close < 0 ? css.size() : close + 1;
                continue;
            }
            if (c == u'(') ++parens;
            if (c == u')') --parens;
            if (c == u';' && parens <= 0) break;
            ++end;
        }
        const QStringView decl = css.mid(i, end - i);
        if (!decl.trimmed().isEmpty()) {
            const qsizetype colon = decl.indexOf(u':');
            if (colon < 0) {
                return Fault(base + i, QStringLiteral("\"%1\" is not a property: value")
                                           .arg(Shown(decl.trimmed())));
            }
            const QStringView name = decl.left(colon).trimmed();
            QStringView value = decl.mid(colon + 1);
            const qsizetype important = value.lastIndexOf(u'!');
            if (important >= 0) value = value.left(important);
            if (const QString why = PropertyFault(name, use); !why.isEmpty()) {
                return Fault(base + i, QStringLiteral("the style property \"%1\" %2")
                                           .arg(Shown(name), why));
            }
            if (TextFault f = ValueFault(name, value, base + i + colon + 1, use)) return f;
        }
        i = end + 1;
    }
    return {};
}

// Rules "selector { declarations } ...", or declarations alone, as Qt takes a widget's own
// style sheet.
TextFault SheetFault(QStringView css, qsizetype base, Use use) {
    if (TextFault f = LoadingFault(css, base)) return f;
    // Comments are blanked, so that neither braces nor semicolons in them count; a "/*" in
    // a quoted string starts none.
    QString plain = css.toString();
    QChar quote;
    for (qsizetype k = 0; k < plain.size(); ++k) {
        const QChar c = plain[k];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'/' && k + 1 < plain.size() && plain[k + 1] == u'*') {
            qsizetype end = plain.indexOf(QLatin1String("*/"), k + 2);
            end = end < 0 ? plain.size() : end + 2;
            for (qsizetype b = k; b < end; ++b) plain[b] = u' ';
            k = end - 1;
        }
    }
    const QStringView text(plain);
    if (!text.contains(u'{') && !text.contains(u'}')) return DeclarationsFault(text, base, use);
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'{', i);
        const qsizetype stray = text.indexOf(u'}', i);
        if (open < 0) {
            if (!text.mid(i).trimmed().isEmpty()) {
                return Fault(base + i, QStringLiteral("\"%1\" is not a rule { property: value }")
                                           .arg(Shown(text.mid(i).trimmed())));
            }
            break;
        }
        if (stray >= 0 && stray < open) {
            return Fault(base + stray, QStringLiteral("a '}' that closes no rule"));
        }
        const qsizetype close = text.indexOf(u'}', open + 1);
        const qsizetype nested = text.indexOf(u'{', open + 1);
        if (close < 0 || (nested >= 0 && nested < close)) {
            return Fault(base + open, QStringLiteral("a rule whose '{' is not closed by a '}'"));
        }
        if (TextFault f = DeclarationsFault(text.mid(open + 1, close - open - 1),
                                            base + open + 1, use)) {
            return f;
        }
        i = close + 1;
    }
    return {};
}

}  // namespace ui::css

namespace ui {

TextFault StyleSheetFault(QStringView css) { return css::SheetFault(css, 0, css::Use::kStyleSheet); }

}  // namespace ui
