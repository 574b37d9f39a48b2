// The grammar behind the panel-file check: which element may hold which, what attributes each
// may carry and the ranges of their numbers.
#pragma once

#include <span>
#include <string_view>

#include <QString>
#include <QStringView>

namespace ui::schema {

enum class Kind {
    kUi, kText, kWidget, kLayout, kLayoutItem, kListItem, kSpacer, kProperty,
    kNumber, kDouble, kBool, kString, kCString, kEnum, kSet, kFont, kRect, kSize, kSizePolicy,
    kPoint, kColor, kPalette, kColorGroup, kColorRole, kBrush, kGradient, kGradientStop, kUrl,
    kStringList, kCursorShape, kLocale, kIntLeaf, kBoolLeaf, kEnumLeaf, kCustomWidgets,
    kCustomWidget, kTabStops, kEmpty, kLayoutDefault,
};

struct Child {
    std::string_view name;   // its length known when the program is built: no strlen per match
    Kind kind;
    bool many;   // may be given more than once
};

// The elements `parent` may hold; none for an element that holds only text.
std::span<const Child> Children(Kind parent);
// Whether the element holds text (and no elements).
bool HoldsText(Kind kind);

bool AttributeAllowed(Kind kind, QLatin1String element, QStringView attribute);
// What is wrong with the value of attribute `name`; empty when it is fine.
QString AttributeFault(QStringView name, QStringView value);

bool IsWidgetClass(QStringView name);
bool IsLayoutClass(QStringView name);
// Whether a widget of this class may list items (a chooser's).
bool HoldsListItems(QStringView widgetClass);

struct Range {
    long long min;
    long long max;
};
// The range of <number> as the value of `property`.
Range NumberRange(QStringView property);
// Whether the range is narrower than any int: a property that sizes memory or work.
bool IsBounded(Range range);
// The range of integer element `leaf` inside an element of kind `parent` that is (part of) the
// value of `property`.
Range LeafRange(QLatin1String leaf, Kind parent, QStringView property);

// Parses a whole decimal integer within `range`.
bool ParseInt(QStringView text, Range range, long long* value);

inline QLatin1String Latin1(std::string_view name) {
    return QLatin1String(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace ui::schema
