// The panel-file check's walk over the XML: the attributes counted before the XML reader sees
// the bytes, then each element placed in its parent as the grammar allows, within the limits of
// nesting, elements, widgets and characters; each element's own rules are in
// panel_schema_elements.cpp, the values of its texts in panel_schema_values.cpp.
#include "platform/ui/panel/panel_schema.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include <QXmlStreamReader>

#include "platform/ui/panel/panel_schema_checker.h"
#include "platform/ui/panel/panel_schema_rules.h"

namespace ui::schema {
namespace {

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

}  // namespace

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

bool Checker::end() {
    const Frame f = std::move(stack_.back());
    stack_.pop_back();
    return schema::HoldsText(f.kind) ? checkText(f) : finish(f);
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

}  // namespace ui::schema

namespace ui {

bool CheckPanelXml(const QByteArray& bytes, QString* fault) {
    return schema::Checker(bytes).run(fault);
}

}  // namespace ui
