#include "platform/ui/panel/panel_schema.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <vector>

#include <QRect>
#include <QTextDocument>
#include <QXmlStreamReader>

#include "platform/ui/panel/panel_schema_rules.h"
#include "platform/ui/panel/panel_schema_text.h"

namespace ui {
namespace {

using schema::Child;
using schema::Kind;

struct Frame {
    Kind kind = Kind::kUi;
    QLatin1String element;      // the grammar's own name for it
    QString property;           // the property this element is (part of) the value of
    QString cls;                // a widget's or layout's class
    QString name;               // a widget's or layout's name
    std::uint32_t seen = 0;     // the children seen, by their place in the grammar
    int children = 0;
    QString text;               // kept only where its value is checked (NeedsText)
    qsizetype textSize = 0;
    QString brushStyle;
    std::vector<QRect> cells;   // the cells taken in a grid or form layout
    qint64 line = 0;            // where the element starts
    // A widget's text that Qt shows as plain text unless the widget's textFormat is RichText,
    // with what would be wrong with it as rich text, and where.
    bool richFormat = false;
    QString textFault;
    qint64 textFaultLine = 0;
    RichTextCounts textCounts;
};

bool Has(const Frame& f, std::string_view child) {
    const auto children = schema::Children(f.kind);
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i].name == child) {
            return (f.seen & (1u << i)) != 0;
        }
    }
    return false;
}

// The kinds of text whose value is checked; any other text (a label's string, say) is only
// counted against the length limit, not kept.
bool NeedsText(Kind kind) {
    switch (kind) {
    case Kind::kNumber: case Kind::kIntLeaf: case Kind::kDouble: case Kind::kBool:
    case Kind::kBoolLeaf: case Kind::kEnum: case Kind::kSet: case Kind::kEnumLeaf:
    case Kind::kCursorShape: case Kind::kString: case Kind::kCString:
        return true;
    default:
        return false;
    }
}

// The most attributes one element of a panel file has (a gradient has 13). The XML reader
// compares each attribute of an element with all those before it, so the count is bounded
// before the reader sees the bytes.
constexpr int kMaxAttributes = 32;

// Counts the attributes of each start tag in one pass over the bytes, skipping comments,
// CDATA sections, processing instructions and end tags as the XML reader does; a document
// type declaration, which could give elements attributes by default, is refused here too.
// Empty, or the fault with its line.
QString PreScanFault(const QByteArray& bytes) {
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    qint64 lines = 1;
    auto skipTo = [&](const char* what, std::size_t n) {
        while (p < end && !(static_cast<std::size_t>(end - p) >= n && std::memcmp(p, what, n) == 0)) {
            lines += *p == '\n';
            ++p;
        }
        p = end - p >= static_cast<std::ptrdiff_t>(n) ? p + n : end;
    };
    while (p < end) {
        if (*p != '<') {
            lines += *p == '\n';
            ++p;
            continue;
        }
        const std::size_t left = static_cast<std::size_t>(end - p);
        if (left >= 4 && std::memcmp(p, "<!--", 4) == 0) { p += 4; skipTo("-->", 3); continue; }
        if (left >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) { p += 9; skipTo("]]>", 3); continue; }
        if (left >= 2 && p[1] == '!') {
            return QStringLiteral("line %1: a document type declaration, which a panel file "
                                  "has not").arg(lines);
        }
        if (left >= 2 && (p[1] == '?' || p[1] == '/')) { ++p; skipTo(">", 1); continue; }
        // A start tag: every '=' outside a quoted value is one attribute.
        const qint64 tagLine = lines;
        int count = 0;
        char quote = 0;
        for (++p; p < end; ++p) {
            lines += *p == '\n';
            if (quote != 0) {
                if (*p == quote) quote = 0;
            } else if (*p == '"' || *p == '\'') {
                quote = *p;
            } else if (*p == '=') {
                if (++count > kMaxAttributes) {
                    return QStringLiteral("line %1: an element with more than %2 attributes")
                        .arg(tagLine).arg(kMaxAttributes);
                }
            } else if (*p == '>' || *p == '<') {
                break;
            }
        }
    }
    return {};
}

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

class Checker {
public:
    explicit Checker(const QByteArray& bytes) : bytes_(bytes), xml_(bytes) {}
    bool run(QString* fault);

private:
    bool start();
    bool enter(Frame& parent, Frame* f);
    bool attributes(Frame* f);
    bool ownAttributes(Frame* f, const QXmlStreamAttributes& attrs);
    bool takeCell(Frame& layout);
    bool end();
    bool finish(const Frame& f);
    bool checkText(const Frame& f);
    bool characters();
    bool checkString(const Frame& f);
    Frame* widgetOf();
    bool fail(const QString& what) { return failAt(xml_.lineNumber(), what); }
    bool failAt(qint64 line, const QString& what) {
        fault_ = QStringLiteral("line %1: %2").arg(line).arg(what);
        return false;
    }

    const QByteArray& bytes_;
    QXmlStreamReader xml_;
    std::vector<Frame> stack_;
    int elements_ = 0;
    int objects_ = 0;
    RichTextCounts rich_;       // elements and table cells of rich text in all the file's strings
    qsizetype textTotal_ = 0;   // characters of all the file's strings
    bool sawRoot_ = false;
    QString fault_;
};

bool Checker::run(QString* fault) {
    if (const QString why = PreScanFault(bytes_); !why.isEmpty()) {
        *fault = why;
        return false;
    }
    // A panel file declares no namespaces; with namespace processing off a declaration is
    // an attribute like any other, and refused as one.
    xml_.setNamespaceProcessing(false);
    bool ok = true;
    while (ok && !xml_.atEnd()) {
        switch (xml_.readNext()) {
        case QXmlStreamReader::StartElement: ok = start(); break;
        case QXmlStreamReader::EndElement: ok = end(); break;
        case QXmlStreamReader::Characters: ok = characters(); break;
        case QXmlStreamReader::DTD:
            ok = fail(QStringLiteral("a document type declaration, which a panel file has not"));
            break;
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::ProcessingInstruction:
            ok = fail(QStringLiteral("a processing instruction or entity, which a panel file "
                                     "has not"));
            break;
        default: break;
        }
    }
    if (ok && xml_.hasError()) {
        fault_ = QStringLiteral("malformed XML at line %1, column %2: %3")
                     .arg(xml_.lineNumber()).arg(xml_.columnNumber()).arg(xml_.errorString());
        ok = false;
    } else if (ok && !sawRoot_) {
        fault_ = QStringLiteral("malformed XML: no elements");
        ok = false;
    }
    if (!ok) *fault = fault_;
    return ok;
}

bool Checker::start() {
    if (++elements_ > kMaxPanelElements) {
        return fail(QStringLiteral("more than %1 elements").arg(kMaxPanelElements));
    }
    Frame f;
    f.line = xml_.lineNumber();
    f.kind = Kind::kUi;
    f.element = QLatin1String("ui");
    if (stack_.empty()) {
        if (xml_.name() != f.element) {
            fault_ = QStringLiteral("not a Qt Designer file (root element <%1>, not <ui>)")
                         .arg(xml_.name().left(40));
            return false;
        }
        sawRoot_ = true;
    } else if (!enter(stack_.back(), &f)) {
        return false;
    }
    if (!attributes(&f)) return false;
    stack_.push_back(std::move(f));
    return true;
}

// Places `f` in its parent: a child the grammar allows there, as often as it allows.
bool Checker::enter(Frame& parent, Frame* f) {
    if (static_cast<int>(stack_.size()) >= kMaxPanelDepth) {
        return fail(QStringLiteral("elements nested deeper than %1").arg(kMaxPanelDepth));
    }
    const auto children = schema::Children(parent.kind);
    std::size_t i = 0;
    while (i < children.size() && xml_.name() != schema::Latin1(children[i].name)) ++i;
    if (i == children.size()) {
        return fail(QStringLiteral("<%1> cannot hold <%2>").arg(parent.element, xml_.name().left(40)));
    }
    const Child& child = children[i];
    f->element = schema::Latin1(child.name);
    if (!child.many && (parent.seen & (1u << i)) != 0) {
        return fail(QStringLiteral("<%1> holds more than one <%2>").arg(parent.element, f->element));
    }
    if ((parent.kind == Kind::kProperty || parent.kind == Kind::kLayoutItem) &&
        parent.children > 0) {
        return fail(QStringLiteral("<%1> holds more than one value").arg(parent.element));
    }
    // A bounded property takes a <number>: the value of any other type would be converted to
    // an int unchecked (true is 1, "1000000000" is 1000000000).
    if (parent.kind == Kind::kProperty && child.kind != Kind::kNumber &&
        schema::IsBounded(schema::NumberRange(parent.property))) {
        return fail(QStringLiteral("property \"%1\" takes a <number>, not <%2>")
                        .arg(parent.property, f->element));
    }
    // A label's text format decides whether its text is rich: only a named one is read here
    // (a number or a string would be converted by Qt to any format, Markdown among them).
    if (parent.kind == Kind::kProperty && parent.property == QLatin1String("textFormat") &&
        child.kind != Kind::kEnum) {
        return fail(QStringLiteral("property \"textFormat\" takes an <enum>, not <%1>")
                        .arg(f->element));
    }
    if (child.kind == Kind::kListItem && !schema::HoldsListItems(parent.cls)) {
        return fail(QStringLiteral("widget \"%1\" of class %2 holds no items")
                        .arg(parent.name, parent.cls));
    }
    parent.seen |= 1u << i;
    ++parent.children;
    f->kind = child.kind;
    f->property = parent.property;
    return true;
}

bool Checker::attributes(Frame* f) {
    const QXmlStreamAttributes attrs = xml_.attributes();
    for (const QXmlStreamAttribute& a : attrs) {
        if (!schema::AttributeAllowed(f->kind, f->element, a.qualifiedName())) {
            return fail(QStringLiteral("<%1> has no attribute \"%2\"")
                            .arg(f->element, a.qualifiedName().left(40)));
        }
        if (const QString why = schema::AttributeFault(a.qualifiedName(), a.value());
            !why.isEmpty()) {
            return fail(QStringLiteral("attribute %1 of <%2> %3")
                            .arg(a.qualifiedName(), f->element, why));
        }
    }
    if (f->kind == Kind::kWidget || f->kind == Kind::kLayout || f->kind == Kind::kSpacer ||
        f->kind == Kind::kProperty) {
        f->cls = attrs.value(QLatin1String("class")).toString();
        f->name = attrs.value(QLatin1String("name")).toString();
    }
    if (!ownAttributes(f, attrs)) return false;
    if (f->kind == Kind::kWidget || f->kind == Kind::kLayout || f->kind == Kind::kSpacer) {
        if (++objects_ > kMaxPanelObjects) {
            return fail(QStringLiteral("more than %1 widgets, layouts and spacers")
                            .arg(kMaxPanelObjects));
        }
    }
    return true;
}

// What each kind of element needs of its attributes.
bool Checker::ownAttributes(Frame* f, const QXmlStreamAttributes& attrs) {
    switch (f->kind) {
    case Kind::kWidget:
        if (!schema::IsWidgetClass(f->cls)) {
            return fail(QStringLiteral("widget \"%1\" of class %2 cannot be built: a panel holds "
                                       "no such widget").arg(f->name, f->cls.left(40)));
        }
        break;
    case Kind::kLayout:
        if (!schema::IsLayoutClass(f->cls)) {
            return fail(QStringLiteral("layout \"%1\" of class %2 cannot be built: a panel holds "
                                       "no such layout").arg(f->name, f->cls.left(40)));
        }
        break;
    case Kind::kLayoutItem:
        if (!takeCell(stack_.back())) return false;
        break;
    case Kind::kProperty:
        if (f->name.isEmpty()) return fail(QStringLiteral("a <%1> without a name").arg(f->element));
        f->property = f->name;
        break;
    case Kind::kBrush:
        f->brushStyle = attrs.value(QLatin1String("brushstyle")).toString();
        break;
    case Kind::kGradient: {
        if (!attrs.hasAttribute(QLatin1String("type"))) {
            return fail(QStringLiteral("<gradient> without a type"));
        }
        break;
    }
    case Kind::kColorRole:
        if (!attrs.hasAttribute(QLatin1String("role"))) {
            return fail(QStringLiteral("<colorrole> without a role"));
        }
        break;
    default:
        break;
    }
    return true;
}

// One item per cell: the form builder would stack a second item over the first in a grid, and
// a form layout refuses it and drops the item.
bool Checker::takeCell(Frame& layout) {
    const QXmlStreamAttributes attrs = xml_.attributes();
    auto number = [&attrs](const char* name, int absent) {
        const auto v = attrs.value(QLatin1String(name));
        return v.isEmpty() ? absent : v.toInt();   // already checked to be in range
    };
    const int row = number("row", 0);
    const int column = number("column", 0);
    const int rows = number("rowspan", 1);
    const int columns = number("colspan", 1);
    const bool grid = layout.cls == QLatin1String("QGridLayout");
    const bool form = layout.cls == QLatin1String("QFormLayout");
    if (!grid && !form) return true;   // a box layout places items in order
    if (row + rows > kMaxLayoutCells || column + columns > kMaxLayoutCells) {
        return fail(QStringLiteral("the item at row %1, column %2 of layout \"%3\" reaches past "
                                   "the %4 rows and columns a layout may have")
                        .arg(row).arg(column).arg(layout.name).arg(kMaxLayoutCells));
    }
    if (form && (column + columns > 2 || rows != 1)) {
        return fail(QStringLiteral("the item at row %1, column %2 of form layout \"%3\" is not "
                                   "in one row of columns 0 and 1")
                        .arg(row).arg(column).arg(layout.name));
    }
    const QRect cell(column, row, columns, rows);
    for (const QRect& taken : layout.cells) {
        if (taken.intersects(cell)) {
            const QRect both = taken.intersected(cell);
            return fail(QStringLiteral("two items in the cell at row %1, column %2 of layout \"%3\"")
                            .arg(both.top()).arg(both.left()).arg(layout.name));
        }
    }
    layout.cells.push_back(cell);
    return true;
}

bool Checker::end() {
    const Frame f = std::move(stack_.back());
    stack_.pop_back();
    return schema::HoldsText(f.kind) ? checkText(f) : finish(f);
}

// The children an element cannot do without: the form builder follows them unchecked.
bool Checker::finish(const Frame& f) {
    switch (f.kind) {
    case Kind::kUi:
        return Has(f, "widget") || fail(QStringLiteral("no <widget>: the file holds no panel"));
    case Kind::kWidget:
        if (f.richFormat) {
            if (!f.textFault.isEmpty()) return failAt(f.textFaultLine, f.textFault);
            rich_.elements += f.textCounts.elements;
            rich_.cells += f.textCounts.cells;
            if (rich_.elements > kMaxRichTextElements) {
                return fail(QStringLiteral("more than %1 elements of rich text in the file")
                                .arg(kMaxRichTextElements));
            }
            if (rich_.cells > kMaxRichTextCells) {
                return fail(QStringLiteral("more than %1 table cells of rich text in the file")
                                .arg(kMaxRichTextCells));
            }
        }
        return true;
    case Kind::kProperty:
        return f.children > 0 ||
               fail(QStringLiteral("%1 \"%2\" has no value").arg(f.element, f.property));
    case Kind::kLayoutItem:
        return f.children > 0 || fail(QStringLiteral("a layout <item> holds nothing"));
    case Kind::kColorRole:
        return Has(f, "brush") || fail(QStringLiteral("<colorrole> without <brush>"));
    case Kind::kGradientStop:
        return Has(f, "color") || fail(QStringLiteral("<gradientstop> without <color>"));
    case Kind::kUrl:
        return Has(f, "string") || fail(QStringLiteral("<url> without <string>"));
    case Kind::kCustomWidget:
        return Has(f, "class") || fail(QStringLiteral("<customwidget> without <class>"));
    case Kind::kBrush:
        // The form builder keeps the last of the two and then, for a gradient style, follows
        // the gradient it dropped.
        if (Has(f, "color") && Has(f, "gradient")) {
            return fail(QStringLiteral("<brush> holds both a <color> and a <gradient>"));
        }
        if (f.brushStyle.isEmpty() || f.brushStyle == QLatin1String("NoBrush")) return true;
        if (f.brushStyle.endsWith(QLatin1String("GradientPattern"))) {
            return Has(f, "gradient") || fail(QStringLiteral("<brush> of style %1 without "
                                                             "<gradient>").arg(f.brushStyle));
        }
        if (f.brushStyle == QLatin1String("TexturePattern")) {
            return fail(QStringLiteral("<brush> of style TexturePattern: a panel holds no images"));
        }
        return Has(f, "color") ||
               fail(QStringLiteral("<brush> of style %1 without <color>").arg(f.brushStyle.left(40)));
    default:
        return true;
    }
}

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

bool Checker::characters() {
    if (stack_.empty()) return true;   // outside the root, which the reader reports itself
    Frame& f = stack_.back();
    if (!schema::HoldsText(f.kind)) {
        return xml_.isWhitespace() ||
               fail(QStringLiteral("text inside <%1>, which holds only elements").arg(f.element));
    }
    const QStringView chunk = xml_.text();
    f.textSize += chunk.size();
    if (NeedsText(f.kind)) {
        f.text += chunk;
    }
    if (f.textSize > kMaxPanelText) {
        return fail(QStringLiteral("<%1> holds more than %2 characters")
                        .arg(f.element).arg(kMaxPanelText));
    }
    return true;
}

}  // namespace

bool CheckPanelXml(const QByteArray& bytes, QString* fault) {
    return Checker(bytes).run(fault);
}

}  // namespace ui
