/*
 * Scans a string as Qt's rich text and gives the first thing in it that a panel may not hold, with
 * its position. The scan goes from one '<' to the next: each tag's name is checked against a list,
 * then its attributes, then the style rules it carries, and the elements left open are kept on a
 * stack to bound the nesting. That stack starts afresh for each text, while the counts of elements
 * and cells belong to the caller and run on from text to text. The first fault ends the scan.
 */
#include "platform/ui/panel/panel_schema_text.h"

#include <vector>

#include "platform/ui/panel/panel_schema.h"
#include "platform/ui/panel/panel_schema_css.h"

namespace ui {
namespace {

using css::Is;
using css::IsSpace;
using css::Shown;
using css::StartsWith;

// A position of 0 or more is what makes the result count as a fault, so `at` must not be negative.
TextFault Fault(qsizetype at, const QString& what) { return TextFault{at, what}; }

// The elements of Qt's rich text that show text and load nothing.
bool IsTextMarkup(QStringView tag) {
    // A tag missing from this list is refused in markup(), so an element to be allowed has to be
    // named here, and in IsVoid() too if it has no closing tag.
    return Is(tag, {"a", "address", "b", "big", "blockquote", "body", "br", "center", "cite",
                    "code", "dd", "dfn", "div", "dl", "dt", "em", "font", "h1", "h2", "h3", "h4",
                    "h5", "h6", "head", "hr", "html", "i", "kbd", "li", "meta", "nobr", "ol",
                    "p", "pre", "qt", "s", "samp", "small", "span", "strong", "style", "sub",
                    "sup", "table", "tbody", "td", "tfoot", "th", "thead", "title", "tr", "tt",
                    "u", "ul", "var"});
}

// Elements without content: they are counted, but do not go on the stack, where they would stay
// open for want of a closing tag.
bool IsVoid(QStringView tag) { return Is(tag, {"br", "hr", "meta"}); }


// Gives the end of a sentence that attributes() begins with "attribute X of <Y>", or an empty
// string when there is nothing to say against the attribute. A name that no branch knows is a
// fault.
QString AttributeFault(QStringView name, QStringView value) {
    // Refused by name, whatever the value is.
    if (Is(name, {"src", "background"})) {
        return QStringLiteral("loads an image from a file");
    }
    if (Is(name, {"href"})) {
        return QStringLiteral("is a reference outside the panel");
    }
    if (Is(name, {"colspan", "rowspan"})) {
        bool ok = false;
        // An attribute without a value comes here as an empty view, which does not parse and so is
        // a fault; with a limit of 4, "4" passes and "5" does not.
        const int n = value.trimmed().toInt(&ok);
        if (!ok || n < 1 || n > kMaxRichTextSpan) {
            return QStringLiteral("is \"%1\", not a number from 1 to %2")
                .arg(Shown(value)).arg(kMaxRichTextSpan);
        }
        return {};
    }
    if (Is(name, {"width", "height", "border", "cellspacing", "cellpadding"})) {
        // The unit is cut off before the number is parsed: "50%" is checked as 50 and "120px" as
        // 120, both against the same limit in pixels.
        QStringView v = value.trimmed();
        if (v.endsWith(u'%')) v.chop(1);
        else if (v.endsWith(QLatin1String("px"), Qt::CaseInsensitive)) v.chop(2);
        bool ok = false;
        const double n = v.toDouble(&ok);
        if (!ok || n < 0 || n > kMaxPanelPixels) {
            return QStringLiteral("is \"%1\", not a size from 0 to %2")
                .arg(Shown(value)).arg(kMaxPanelPixels);
        }
        return {};
    }
    if (Is(name, {"size"})) {
        // <font size>: 1 to 7, or a step from the default size.
        const QStringView v = value.trimmed();
        bool ok = false;
        const int n = v.toInt(&ok);
        // The sign decides which range holds: "+3" is a step and passes, "3" is a size and passes,
        // while "0" fails as a size though "+0" is a valid step.
        const bool step = v.startsWith(u'+') || v.startsWith(u'-');
        if (!ok || (step ? (n < -6 || n > 6) : (n < 1 || n > 7))) {
            return QStringLiteral("is \"%1\", not a size from 1 to 7 or a step from -6 to +6")
                .arg(Shown(value));
        }
        return {};
    }
    // Passed whatever they hold, as far as this function goes; the rules inside a style attribute
    // are checked by attributes(), which knows where the value starts.
    if (Is(name, {"style", "align", "valign", "dir", "color", "bgcolor", "face", "name",
                  "type", "start", "value", "class", "id", "title", "content", "lang",
                  "charset"})) {
        return {};
    }
    return QStringLiteral("is not an attribute of the text markup a panel may use");
}

// The scan of one text. The tags on its stack are views into that text, which must outlive the
// object.
class RichText {
public:
    RichText(QStringView text, RichTextCounts* counts) : t_(text), counts_(counts) {}

    // markup() moves `i` at least one character past the '<' whenever it finds no fault, so the
    // loop ends. After a fault `i` may not have been set, and is not used again.
    TextFault run() {
        qsizetype i = 0;
        while (i < t_.size()) {
            const qsizetype lt = t_.indexOf(u'<', i);
            if (lt < 0) break;
            TextFault f = markup(lt, &i);
            if (f) return f;
        }
        return {};
    }

private:
    qsizetype skipSpace(qsizetype i) const {
        while (i < t_.size() && IsSpace(t_[i])) ++i;
        return i;
    }
    // The end of a tag or attribute name that starts at `i`; it gives `i` itself when one of the
    // stop characters stands there, which callers take as an empty name.
    qsizetype word(qsizetype i) const {
        while (i < t_.size() && !IsSpace(t_[i]) && t_[i] != u'>' && t_[i] != u'/' &&
               t_[i] != u'=' && t_[i] != u'<') {
            ++i;
        }
        return i;
    }

    // The markup that starts with the '<' at `lt`; `*next` is set past it.
    TextFault markup(qsizetype lt, qsizetype* next) {
        qsizetype i = skipSpace(lt + 1);
        // Has to come before the test for '!' below, which would end a comment such as "<!-- a > b
        // -->" at its first '>'.
        if (StartsWith(t_, i, QLatin1String("!--"))) {
            const qsizetype end = t_.indexOf(QLatin1String("-->"), i + 3);
            *next = end < 0 ? t_.size() : end + 3;
            return {};
        }
        if (i < t_.size() && (t_[i] == u'!' || t_[i] == u'?')) {   // <!DOCTYPE ...>
            const qsizetype end = t_.indexOf(u'>', i);
            *next = end < 0 ? t_.size() : end + 1;
            return {};
        }
        const bool closing = i < t_.size() && t_[i] == u'/';
        if (closing) i = skipSpace(i + 1);
        const qsizetype nameEnd = word(i);
        const QStringView tag = t_.mid(i, nameEnd - i);
        if (closing) {
            // Attributes of a closing tag are not looked at: the scan goes on after its '>'.
            close(tag);
            const qsizetype end = t_.indexOf(u'>', nameEnd);
            *next = end < 0 ? t_.size() : end + 1;
            return {};
        }
        if (tag.isEmpty()) {   // "a < b": Qt shows the '<'
            *next = lt + 1;
            return {};
        }
        // Neither this tag nor <link> is in IsTextMarkup(), so both would be refused below anyway;
        // they are picked out here for a message that tells why.
        if (Is(tag, {"img"})) {
            return Fault(lt, QStringLiteral("<img> loads an image from a file; text in a panel "
                                            "holds text markup only"));
        }
        if (Is(tag, {"link"})) {
            return Fault(lt, QStringLiteral("<link> loads a file; text in a panel holds text "
                                            "markup only"));
        }
        if (!IsTextMarkup(tag)) {
            return Fault(lt, QStringLiteral("<%1> is not text markup a panel may use")
                                 .arg(Shown(tag)));
        }
        // Counted before the attributes are read, void and self-closed elements included. If
        // earlier texts of the file brought the count to 499, "<b>x</b><i>y</i>" passes at <b>
        // with 500 and is a fault at <i> with 501.
        if (++counts_->elements > kMaxRichTextElements) {
            return Fault(lt, QStringLiteral("more than %1 elements of rich text in the file")
                                 .arg(kMaxRichTextElements));
        }
        // Each table cell takes the better part of a millisecond to lay out.
        if (Is(tag, {"td", "th"}) && ++counts_->cells > kMaxRichTextCells) {
            return Fault(lt, QStringLiteral("more than %1 table cells of rich text in the file")
                                 .arg(kMaxRichTextCells));
        }
        bool selfClosed = false;
        i = nameEnd;
        if (TextFault f = attributes(tag, &i, &selfClosed)) return f;
        *next = i;
        if (Is(tag, {"style"})) {
            // The style text is taken out of the scan as a whole. `*next` is then set on the
            // "</style" itself, so that the next call of markup() reads it as a closing tag and
            // takes the element off the stack.
            const qsizetype end = t_.indexOf(QLatin1String("</style"), i, Qt::CaseInsensitive);
            const qsizetype stop = end < 0 ? t_.size() : end;
            const QStringView css = t_.mid(i, stop - i);
            // Qt reads the text of the element, entities and elements in it resolved.
            if (const qsizetype amp = css.indexOf(u'&'); amp >= 0) {
                return Fault(i + amp, QStringLiteral("an entity in a <style> element, which "
                                                     "a panel's style may not use"));
            }
            if (const qsizetype lt = css.indexOf(u'<'); lt >= 0) {
                return Fault(i + lt, QStringLiteral("markup inside a <style> element"));
            }
            // The start of the rules goes along so that a fault is placed within the whole text,
            // as with `i + amp` above.
            if (TextFault f = css::SheetFault(css, i, css::Use::kRichText)) return f;
            *next = stop;
        }
        if (selfClosed || IsVoid(tag)) return {};
        return open(tag, lt);
    }

    // Reads from the end of the tag's name to past its '>' and checks each attribute as it comes,
    // so one given twice is checked twice. `*at` is moved on only when there is no fault.
    TextFault attributes(QStringView tag, qsizetype* at, bool* selfClosed) {
        qsizetype i = *at;
        for (;;) {
            i = skipSpace(i);
            if (i >= t_.size()) break;
            if (t_[i] == u'>') { ++i; break; }
            if (t_[i] == u'/') { *selfClosed = true; ++i; continue; }
            // The '<' is left unread, so run() finds it as the start of the next markup.
            if (t_[i] == u'<') break;   // Qt ends the tag here too
            const qsizetype nameStart = i;
            i = word(i);
            // word() stops at once on '=', and without this step the loop would never get past it.
            if (i == nameStart) { ++i; continue; }   // a stray '='
            const QStringView name = t_.mid(nameStart, i - nameStart);
            QStringView value;
            // Where the value's first character stands in the text, past any quote: faults in a
            // style are placed from here.
            qsizetype valueAt = i;
            qsizetype j = skipSpace(i);
            if (j < t_.size() && t_[j] == u'=') {
                j = skipSpace(j + 1);
                if (j < t_.size() && (t_[j] == u'"' || t_[j] == u'\'')) {
                    const qsizetype close = t_.indexOf(t_[j], j + 1);
                    // A quote that is never closed makes the rest of the text the value.
                    const qsizetype end = close < 0 ? t_.size() : close;
                    valueAt = j + 1;
                    value = t_.mid(j + 1, end - j - 1);
                    i = close < 0 ? t_.size() : close + 1;
                } else {
                    valueAt = j;
                    // Without quotes only white space or '>' ends the value, so a '/' or '='
                    // belongs to it.
                    qsizetype end = j;
                    while (end < t_.size() && !IsSpace(t_[end]) && t_[end] != u'>') ++end;
                    value = t_.mid(j, end - j);
                    i = end;
                }
            }
            if (const QString why = AttributeFault(name, value); !why.isEmpty()) {
                return Fault(nameStart, QStringLiteral("attribute %1 of <%2> %3")
                                            .arg(Shown(name), Shown(tag), why));
            }
            if (Is(name, {"style"})) {
                if (const qsizetype amp = value.indexOf(u'&'); amp >= 0) {
                    return Fault(valueAt + amp, QStringLiteral("an entity in a style attribute, "
                                                               "which a panel's style may not use"));
                }
                if (TextFault f = css::LoadingFault(value, valueAt)) return f;
                if (TextFault f = css::DeclarationsFault(value, valueAt, css::Use::kRichText)) return f;
            }
        }
        *at = i;
        return {};
    }

    // Siblings are closed before the new element is pushed: "<p>a<p>b<p>c" stays one deep, however
    // many paragraphs follow.
    TextFault open(QStringView tag, qsizetype lt) {
        closeSibling(tag);
        stack_.push_back(tag);
        // The new element is already on the stack, so with a limit of 16 the seventeenth open at
        // once is the fault.
        if (static_cast<int>(stack_.size()) > kMaxRichTextDepth) {
            return Fault(lt, QStringLiteral("rich text nested deeper than %1 elements")
                                 .arg(kMaxRichTextDepth));
        }
        // Only tables still open count: two side by side pass, a third inside the second level
        // does not.
        if (Is(tag, {"table"}) && ++tables_ > kMaxRichTextTableDepth) {
            return Fault(lt, QStringLiteral("tables nested deeper than %1 (each table in a table "
                                            "doubles the time its text takes to lay out)")
                                 .arg(kMaxRichTextTableDepth));
        }
        return {};
    }

    // Qt closes an open paragraph, list item, table cell or row when the next one starts: the
    // open one is looked for back to the element that holds them.
    void closeSibling(QStringView tag) {
        // Only a paragraph that is the innermost open element is closed; with <b> open inside it,
        // the new one nests.
        if (Is(tag, {"p"})) {
            if (!stack_.empty() && Is(stack_.back(), {"p"})) close(stack_.back());
            return;
        }
        // Looks outward from the innermost element and stops at the first `holder`, so a cell that
        // starts in an inner table's row leaves the outer table's cell open.
        auto back = [this](auto same, auto holder) {
            for (std::size_t k = stack_.size(); k-- > 0;) {
                if (holder(stack_[k])) return;
                if (same(stack_[k])) {
                    close(stack_[k]);
                    return;
                }
            }
        };
        // A cell still open in the old row goes with it: with table, tr, td open, a new <tr>
        // leaves only the table before it is pushed.
        if (Is(tag, {"tr"})) {
            back([](QStringView t) { return Is(t, {"tr"}); },
                 [](QStringView t) { return Is(t, {"table"}); });
        } else if (Is(tag, {"td", "th"})) {
            back([](QStringView t) { return Is(t, {"td", "th"}); },
                 [](QStringView t) { return Is(t, {"tr", "table"}); });
        } else if (Is(tag, {"li"})) {
            back([](QStringView t) { return Is(t, {"li"}); },
                 [](QStringView t) { return Is(t, {"ul", "ol"}); });
        } else if (Is(tag, {"dt", "dd"})) {
            back([](QStringView t) { return Is(t, {"dt", "dd"}); },
                 [](QStringView t) { return Is(t, {"dl"}); });
        }
    }

    // Closes the innermost open `tag` and everything opened inside it; a closing tag that
    // matches nothing open is ignored, as Qt ignores it.
    void close(QStringView tag) {
        for (std::size_t k = stack_.size(); k-- > 0;) {
            if (stack_[k].compare(tag, Qt::CaseInsensitive) == 0) {
                // With p, b, i open, closing "b" finds k = 1 and pops i, then b, leaving p.
                while (stack_.size() > k) {
                    // A table may be popped because something around it closes, so the count goes
                    // down here for each one popped and keeps matching the stack.
                    if (Is(stack_.back(), {"table"})) --tables_;
                    stack_.pop_back();
                }
                return;
            }
        }
    }

    QStringView t_;
    // The caller's, not owned; it must not be null, since each allowed element is added through
    // it.
    RichTextCounts* counts_;
    std::vector<QStringView> stack_;
    // How many entries of `stack_` are tables, kept so that open() need not search for them.
    int tables_ = 0;
};

}  // namespace

// A new scanner for each text: elements left open in one do not count as nesting in the next,
// while `*counts` carries on, and keeps what was added even when a fault is returned.
TextFault RichTextFault(QStringView text, RichTextCounts* counts) {
    return RichText(text, counts).run();
}

}  // namespace ui
