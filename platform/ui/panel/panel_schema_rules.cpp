/*
 * Holds the grammar of a panel file as constant tables and answers questions about it: which
 * children, text and attributes an element may have, which classes can be named and which values
 * are in range. An element's Kind is the key: Children() gives the table for a parent, and the
 * entry found there gives the child's Kind for the next look-up. Attributes are judged by kind in
 * AttributeAllowed() and then by name and value in AttributeFault(). Checks that return text give
 * an empty string when nothing is wrong. Integers in attributes go through ParseInt() with a Range
 * whose two ends are both allowed. No function keeps state between calls.
 */
#include "platform/ui/panel/panel_schema_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <QStringList>

#include "platform/ui/controls/numeric_widgets.h"
#include "platform/ui/panel/panel_schema.h"

namespace ui::schema {
namespace {

// What Qt allows as the largest widget size (QWIDGETSIZE_MAX): Designer writes it as the
// default maximum size. It sizes no memory.
constexpr long long kWidgetSizeMax = (1 << 24) - 1;
// Qt keeps the stretch of a size policy within 0 to 255; the entries of a layout's stretch lists
// are held to the same limit.
constexpr long long kMaxStretch = 255;

// Stands for "no limit but that of int": NumberRange() and LeafRange() fall back to it, and
// IsBounded() compares against it.
constexpr Range kInt32{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
constexpr Range kPixels{0, kMaxPanelPixels};
constexpr Range kSpacing{-1, kMaxPanelPixels};   // -1: the style's default
// For positions, which may lie left of or above the origin; widths and heights take kPixels, which
// starts at 0.
constexpr Range kOffset{-kMaxPanelPixels, kMaxPanelPixels};
constexpr Range kByte{0, 255};

// "resources" and "connections" get kEmpty, for which Children(), HoldsText() and
// AttributeAllowed() have no case, so they may stand in the file but are granted no children, text
// or attributes.
constexpr Child kUi[] = {
    {"class", Kind::kText, false},        {"widget", Kind::kWidget, false},
    {"author", Kind::kText, false},       {"comment", Kind::kText, false},
    {"exportmacro", Kind::kText, false},  {"layoutdefault", Kind::kLayoutDefault, false},
    {"customwidgets", Kind::kCustomWidgets, false}, {"tabstops", Kind::kTabStops, false},
    {"resources", Kind::kEmpty, false},   {"connections", Kind::kEmpty, false}};
// A tag's kind depends on its parent: "item" is a list entry here but a layout cell in kLayout.
// "attribute" shares the kind of "property" and so its rules. "item" is listed for widgets of
// every class; HoldsListItems() tells which class really takes it.
constexpr Child kWidget[] = {
    {"property", Kind::kProperty, true}, {"attribute", Kind::kProperty, true},
    {"layout", Kind::kLayout, false},    {"widget", Kind::kWidget, true},
    {"item", Kind::kListItem, true},     {"zorder", Kind::kText, true}};
constexpr Child kLayout[] = {{"property", Kind::kProperty, true},
                             {"item", Kind::kLayoutItem, true}};
constexpr Child kLayoutItem[] = {{"widget", Kind::kWidget, false},
                                 {"layout", Kind::kLayout, false},
                                 {"spacer", Kind::kSpacer, false}};
constexpr Child kProperties[] = {{"property", Kind::kProperty, true}};
// Images are left out: the form builder would read them from any path the file names.
constexpr Child kValues[] = {
    {"bool", Kind::kBool, false},         {"number", Kind::kNumber, false},
    {"double", Kind::kDouble, false},     {"string", Kind::kString, false},
    {"cstring", Kind::kCString, false},   {"enum", Kind::kEnum, false},
    {"set", Kind::kSet, false},           {"font", Kind::kFont, false},
    {"rect", Kind::kRect, false},         {"size", Kind::kSize, false},
    {"sizepolicy", Kind::kSizePolicy, false}, {"point", Kind::kPoint, false},
    {"color", Kind::kColor, false},       {"palette", Kind::kPalette, false},
    {"brush", Kind::kBrush, false},       {"url", Kind::kUrl, false},
    {"stringlist", Kind::kStringList, false}, {"cursorShape", Kind::kCursorShape, false},
    {"locale", Kind::kLocale, false}};
constexpr Child kFont[] = {
    {"family", Kind::kText, false},        {"pointsize", Kind::kIntLeaf, false},
    {"weight", Kind::kIntLeaf, false},     {"italic", Kind::kBoolLeaf, false},
    {"bold", Kind::kBoolLeaf, false},      {"underline", Kind::kBoolLeaf, false},
    {"strikeout", Kind::kBoolLeaf, false}, {"antialiasing", Kind::kBoolLeaf, false},
    {"kerning", Kind::kBoolLeaf, false},   {"stylestrategy", Kind::kEnumLeaf, false},
    {"hintingpreference", Kind::kEnumLeaf, false}, {"fontweight", Kind::kEnumLeaf, false}};
constexpr Child kRect[] = {{"x", Kind::kIntLeaf, false}, {"y", Kind::kIntLeaf, false},
                           {"width", Kind::kIntLeaf, false}, {"height", Kind::kIntLeaf, false}};
constexpr Child kSize[] = {{"width", Kind::kIntLeaf, false}, {"height", Kind::kIntLeaf, false}};
constexpr Child kPoint[] = {{"x", Kind::kIntLeaf, false}, {"y", Kind::kIntLeaf, false}};
// The two size types can come as numbers in child elements, limited by LeafRange(), or as names in
// attributes of the same spelling, limited by kChoices.
constexpr Child kSizePolicy[] = {
    {"hsizetype", Kind::kIntLeaf, false}, {"vsizetype", Kind::kIntLeaf, false},
    {"horstretch", Kind::kIntLeaf, false}, {"verstretch", Kind::kIntLeaf, false}};
// Alpha is missing here because it is an attribute of the colour element, see AttributeAllowed().
constexpr Child kColor[] = {{"red", Kind::kIntLeaf, false}, {"green", Kind::kIntLeaf, false},
                            {"blue", Kind::kIntLeaf, false}};
constexpr Child kPalette[] = {{"active", Kind::kColorGroup, false},
                              {"inactive", Kind::kColorGroup, false},
                              {"disabled", Kind::kColorGroup, false}};
constexpr Child kColorGroup[] = {{"colorrole", Kind::kColorRole, true},
                                 {"color", Kind::kColor, true}};
constexpr Child kColorRole[] = {{"brush", Kind::kBrush, false}};
// Either child may be listed, but not both in one brush: Checker::finish() refuses the pair and
// also decides by brush style which of them must be there.
constexpr Child kBrush[] = {{"color", Kind::kColor, false}, {"gradient", Kind::kGradient, false}};
constexpr Child kGradient[] = {{"gradientstop", Kind::kGradientStop, true}};
constexpr Child kGradientStop[] = {{"color", Kind::kColor, false}};
constexpr Child kUrl[] = {{"string", Kind::kString, false}};
constexpr Child kStringList[] = {{"string", Kind::kString, true}};
constexpr Child kCustomWidgets[] = {{"customwidget", Kind::kCustomWidget, true}};
constexpr Child kCustomWidget[] = {{"class", Kind::kText, false},
                                   {"extends", Kind::kText, false},
                                   {"header", Kind::kText, false}};
constexpr Child kTabStops[] = {{"tabstop", Kind::kText, true}};

// Compares whole names, case included. A template because callers pass both QStringView and
// QLatin1String.
template <typename View>
bool OneOf(View name, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [name](std::string_view n) { return name == Latin1(n); });
}

// A comma-separated list of at most one entry per layout cell, each within `range`.
QString ListFault(QStringView value, Range range) {
    // split() keeps empty parts, so "1,,2" yields an empty entry that ParseInt() refuses, and an
    // empty value counts as one empty entry and is a fault too.
    const auto parts = value.split(QLatin1Char(','));
    if (parts.size() > kMaxLayoutCells) {
        return QStringLiteral("has %1 entries, more than %2").arg(parts.size()).arg(kMaxLayoutCells);
    }
    // Only there because ParseInt() needs somewhere to write; the numbers themselves are not kept.
    // With the range 0 to 255, "1, 300" passes the first entry and fails at the second.
    long long n = 0;
    for (QStringView part : parts) {
        if (!ParseInt(part.trimmed(), range, &n)) {
            return QStringLiteral("holds \"%1\", not a number from %2 to %3")
                .arg(part.left(20)).arg(range.min).arg(range.max);
        }
    }
    return {};
}

// The message starts with a verb and leaves out the attribute's name, as in the other fault
// functions here. At most 20 characters of the value are quoted, so that a huge value cannot swell
// the message.
QString IntFault(QStringView value, Range range) {
    long long n = 0;
    if (ParseInt(value, range, &n)) return {};
    return QStringLiteral("is \"%1\", not a number from %2 to %3")
        .arg(value.left(20)).arg(range.min).arg(range.max);
}

// The limit holds on both sides of zero: with 1.0, "-0.5" passes and "1.5" does not.
QString DoubleFault(QStringView value, double limit) {
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (ok && std::isfinite(v) && std::fabs(v) <= limit) return {};
    return QStringLiteral("is \"%1\", not a number from %2 to %3")
        .arg(value.left(20)).arg(-limit).arg(limit);
}

// Attributes that name one of a fixed set: the form builder turns an unknown name into -1 and
// goes on with it (a brush of unknown style is then read as a solid one, colour or not).
struct Choices {
    std::string_view attribute;
    // An initializer_list only points at its names. Their array lives as long as kChoices because
    // it is created in that initialiser; a Choices given its list later by assignment would point
    // at an array that is gone.
    std::initializer_list<std::string_view> names;
};
// Looked up by attribute name alone, without the element. That works because AttributeAllowed()
// grants each of these names to a single kind; a name added here that two kinds share would get
// one set of values for both. TexturePattern is listed as a known name, yet Checker::finish()
// still refuses a brush of that style.
const Choices kChoices[] = {
    {"brushstyle",
     {"NoBrush", "SolidPattern", "Dense1Pattern", "Dense2Pattern", "Dense3Pattern",
      "Dense4Pattern", "Dense5Pattern", "Dense6Pattern", "Dense7Pattern", "HorPattern",
      "VerPattern", "CrossPattern", "BDiagPattern", "FDiagPattern", "DiagCrossPattern",
      "LinearGradientPattern", "RadialGradientPattern", "ConicalGradientPattern",
      "TexturePattern"}},
    {"role",
     {"WindowText", "Button", "Light", "Midlight", "Dark", "Mid", "Text", "BrightText",
      "ButtonText", "Base", "Window", "Shadow", "Highlight", "HighlightedText", "Link",
      "LinkVisited", "AlternateBase", "NoRole", "ToolTipBase", "ToolTipText", "PlaceholderText",
      "Background", "Foreground"}},
    {"type", {"LinearGradient", "RadialGradient", "ConicalGradient"}},
    {"spread", {"PadSpread", "ReflectSpread", "RepeatSpread"}},
    {"coordinatemode", {"LogicalMode", "StretchToDeviceMode", "ObjectBoundingMode", "ObjectMode"}},
    {"hsizetype", {"Fixed", "Minimum", "Maximum", "Preferred", "MinimumExpanding", "Expanding",
                   "Ignored"}},
    {"vsizetype", {"Fixed", "Minimum", "Maximum", "Preferred", "MinimumExpanding", "Expanding",
                   "Ignored"}},
};

// Empty both for a known value and for an attribute that is not in the table, so the caller must
// go on to its other checks. An empty value of a listed attribute is a fault, since no name in the
// lists is empty.
QString ChoiceFault(QStringView name, QStringView value) {
    for (const Choices& c : kChoices) {
        if (name == Latin1(c.attribute) && !OneOf(value, c.names)) {
            // Short sets are spelled out in the message, long ones are not: the seven size types
            // are listed, while the 19 brush styles and 23 colour roles would make it unreadable.
            if (c.names.size() > 7) {
                return QStringLiteral("is \"%1\", which is no %2 Qt knows")
                    .arg(value.left(40), Latin1(c.attribute));
            }
            QStringList names;
            for (std::string_view n : c.names) names.append(Latin1(n));
            return QStringLiteral("is \"%1\", not one of %2")
                .arg(value.left(40), names.join(QLatin1String(", ")));
        }
    }
    return {};
}

}  // namespace

// The spans point at static tables and stay valid for the whole run. Has() in
// panel_schema_elements.cpp uses a child's index in its table as a bit number in Frame::seen,
// shifting 1u, so a table must not grow past 32 entries; kValues is the longest with 19.
std::span<const Child> Children(Kind parent) {
    switch (parent) {
    case Kind::kUi: return kUi;
    case Kind::kWidget: return kWidget;
    case Kind::kLayout: return kLayout;
    case Kind::kLayoutItem: return kLayoutItem;
    case Kind::kListItem: case Kind::kSpacer: return kProperties;
    case Kind::kProperty: return kValues;
    case Kind::kFont: return kFont;
    case Kind::kRect: return kRect;
    case Kind::kSize: return kSize;
    case Kind::kPoint: return kPoint;
    case Kind::kSizePolicy: return kSizePolicy;
    case Kind::kColor: return kColor;
    case Kind::kPalette: return kPalette;
    case Kind::kColorGroup: return kColorGroup;
    case Kind::kColorRole: return kColorRole;
    case Kind::kBrush: return kBrush;
    case Kind::kGradient: return kGradient;
    case Kind::kGradientStop: return kGradientStop;
    case Kind::kUrl: return kUrl;
    case Kind::kStringList: return kStringList;
    case Kind::kCustomWidgets: return kCustomWidgets;
    case Kind::kCustomWidget: return kCustomWidget;
    case Kind::kTabStops: return kTabStops;
    // Kinds without a table, such as the leaves and kLocale, get an empty span: no child element
    // is known for them.
    default: return {};
    }
}

// None of the kinds named here has a table in Children(), so an element holds text or child
// elements, not both. Kinds such as kLocale and kEmpty hold neither.
bool HoldsText(Kind kind) {
    switch (kind) {
    case Kind::kText: case Kind::kNumber: case Kind::kDouble: case Kind::kBool:
    case Kind::kString: case Kind::kCString: case Kind::kEnum: case Kind::kSet:
    case Kind::kCursorShape: case Kind::kIntLeaf: case Kind::kBoolLeaf: case Kind::kEnumLeaf:
        return true;
    default:
        return false;
    }
}

// Whatever is not named for a kind is refused, so a new attribute has to be added here before
// AttributeFault() can matter for it.
bool AttributeAllowed(Kind kind, QLatin1String element, QStringView a) {
    switch (kind) {
    // Both "stdsetdef" and "stdSetDef" are needed because OneOf() minds case.
    case Kind::kUi:
        return OneOf(a, {"version", "language", "displayinclude", "idbasedtr",
                         "connectslotsbyname", "stdsetdef", "stdSetDef"});
    case Kind::kWidget: return OneOf(a, {"class", "name", "native"});
    case Kind::kLayout:
        return OneOf(a, {"class", "name", "stretch", "rowstretch", "columnstretch",
                         "rowminimumheight", "columnminimumwidth"});
    case Kind::kLayoutItem: return OneOf(a, {"row", "column", "rowspan", "colspan", "alignment"});
    case Kind::kSpacer: return a == QLatin1String("name");
    case Kind::kProperty: return OneOf(a, {"name", "stdset"});
    case Kind::kString: case Kind::kStringList:
        return OneOf(a, {"notr", "comment", "extracomment", "id"});
    case Kind::kColor: return a == QLatin1String("alpha");
    case Kind::kColorRole: return a == QLatin1String("role");
    case Kind::kBrush: return a == QLatin1String("brushstyle");
    case Kind::kGradient:
        return OneOf(a, {"startx", "starty", "endx", "endy", "centralx", "centraly", "focalx",
                         "focaly", "radius", "angle", "type", "spread", "coordinatemode"});
    case Kind::kGradientStop: return a == QLatin1String("position");
    case Kind::kSizePolicy: return OneOf(a, {"hsizetype", "vsizetype"});
    case Kind::kLocale: return OneOf(a, {"language", "country"});
    case Kind::kLayoutDefault: return OneOf(a, {"spacing", "margin"});
    // kText serves many elements, from "author" to "tabstop", so the kind alone cannot decide;
    // only "header" may carry a location.
    case Kind::kText: return element == QLatin1String("header") && a == QLatin1String("location");
    default: return false;
    }
}

// Length comes first, so the later checks never work through an overlong value. Names with no rule
// below, such as "class" or "language", are held to that length only.
QString AttributeFault(QStringView name, QStringView value) {
    if (value.size() > kMaxPanelText) {
        return QStringLiteral("is longer than %1 characters").arg(kMaxPanelText);
    }
    if (const QString why = ChoiceFault(name, value); !why.isEmpty()) return why;
    // Checker::takeCell() converts these four with a plain toInt() and adds them up, relying on
    // the ranges here. Position and span are each in range on their own, but their sum is tested
    // there: the last row, kMaxLayoutCells - 1, passes with a rowspan of 1 and fails with 2.
    if (OneOf(name, {"row", "column"})) return IntFault(value, {0, kMaxLayoutCells - 1});
    if (OneOf(name, {"rowspan", "colspan"})) return IntFault(value, {1, kMaxLayoutCells});
    if (OneOf(name, {"stretch", "rowstretch", "columnstretch"})) {
        return ListFault(value, {0, kMaxStretch});
    }
    if (OneOf(name, {"rowminimumheight", "columnminimumwidth"})) return ListFault(value, kPixels);
    if (OneOf(name, {"spacing", "margin"})) return IntFault(value, kSpacing);
    if (name == QLatin1String("alpha")) return IntFault(value, kByte);
    if (name == QLatin1String("stdset")) return IntFault(value, {0, 1});
    if (name == QLatin1String("position")) return DoubleFault(value, 1.0);
    if (OneOf(name, {"startx", "starty", "endx", "endy", "centralx", "centraly", "focalx",
                     "focaly", "radius", "angle"})) {
        return DoubleFault(value, kMaxPanelPixels);
    }
    return {};
}

bool IsWidgetClass(QStringView name) {
    // "Line" is Designer's name for a QFrame drawn as a line.
    return OneOf(name, {"QWidget", "QFrame", "Line", "QLabel", "QGroupBox", "PwLed", "PwSwitch",
                        "PwNumeric", "PwRealNumeric", "PwChooser", "PwTimer", "PwText"});
}

bool IsLayoutClass(QStringView name) {
    // Checker::takeCell() checks cells for the grid and form layouts only; a further class that
    // places items by row and column would need its own case there.
    return OneOf(name, {"QVBoxLayout", "QHBoxLayout", "QGridLayout", "QFormLayout"});
}

bool HoldsListItems(QStringView widgetClass) { return widgetClass == QLatin1String("PwChooser"); }

// The property's name alone decides, whatever widget it belongs to. A name without a rule gets the
// full range of int.
Range NumberRange(QStringView property) {
    if (property == QLatin1String("digits")) return {0, kMaxNumericDigits};
    if (property == QLatin1String("decimals")) return {0, kMaxNumericDecimals};
    if (property == QLatin1String("displayIntegerBase")) return {2, 16};
    if (OneOf(property, {"margin", "leftMargin", "topMargin", "rightMargin", "bottomMargin",
                         "spacing", "horizontalSpacing", "verticalSpacing", "indent"})) {
        return kSpacing;
    }
    if (OneOf(property, {"lineWidth", "midLineWidth"})) return kPixels;
    return kInt32;
}

// One narrower end is enough: kPixels counts as bounded because it starts at 0, while kInt32
// itself does not.
bool IsBounded(Range range) { return range.min > kInt32.min || range.max < kInt32.max; }

// The leaf's name is not enough, so its parent and the enclosing property decide too: a width of
// 16777215 passes under "maximumSize", where kWidgetSizeMax applies, but under other properties it
// must keep to kPixels.
Range LeafRange(QLatin1String leaf, Kind parent, QStringView property) {
    switch (parent) {
    case Kind::kRect: case Kind::kSize: case Kind::kPoint:
        if (OneOf(leaf, {"x", "y"})) return kOffset;
        return property == QLatin1String("maximumSize") ? Range{0, kWidgetSizeMax} : kPixels;
    case Kind::kColor: return kByte;
    case Kind::kFont:
        // The only other integer leaf of a font is "weight", which gets 0 to 1000.
        return leaf == QLatin1String("pointsize") ? Range{1, kMaxFontPoints} : Range{0, 1000};
    case Kind::kSizePolicy:
        return OneOf(leaf, {"horstretch", "verstretch"}) ? Range{0, kMaxStretch} : Range{0, 15};
    default:
        return kInt32;
    }
}

// Writes to value only on success; on failure the caller's number stays as it was. White space
// around the number is dropped, but an empty text is a failure and not a zero.
bool ParseInt(QStringView text, Range range, long long* value) {
    // Digits with an optional minus, as Designer writes them; a long run of digits is no
    // number of any range here.
    const QStringView t = text.trimmed();
    // Room for every long long, whose longest form has 20 characters with the minus. Texts of 24
    // characters or more are turned away before the copy, so the loop cannot run past the buffer.
    char digits[24];
    if (t.isEmpty() || t.size() >= static_cast<qsizetype>(sizeof digits)) return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Must come before the cast to char, which would cut the code unit to its low byte: U+0131
        // would turn into 0x31, the digit 1.
        if (t[i].unicode() > 0x7f) return false;
        digits[i] = static_cast<char>(t[i].unicode());
    }
    long long n = 0;
    const char* end = digits + t.size();
    const auto [ptr, ec] = std::from_chars(digits, end, n);
    // from_chars() stops at the first character that does not fit, so "12px" gives 12 with ptr
    // short of end; comparing the two refuses such a tail. A number too big for long long is
    // reported in ec, and a leading plus sign is not accepted.
    if (ec != std::errc() || ptr != end || n < range.min || n > range.max) return false;
    *value = n;
    return true;
}

}  // namespace ui::schema
