// What each element of a panel file needs of its own: a class a panel holds for a widget or
// layout, a name for a property, a type for a gradient, a role for a colour role; one item per
// cell of a grid or form layout, within its rows and columns; and, when it ends, the children
// the form builder would follow unchecked (a brush's colour or gradient, a colour role's brush).
#include <cstddef>
#include <string_view>

#include <QRect>
#include <QXmlStreamReader>

#include "platform/ui/panel/panel_schema.h"
#include "platform/ui/panel/panel_schema_checker.h"
#include "platform/ui/panel/panel_schema_rules.h"
#include "platform/ui/panel/panel_schema_text.h"

namespace ui::schema {
namespace {

bool Has(const Frame& f, std::string_view child) {
    const auto children = schema::Children(f.kind);
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i].name == child) {
            return (f.seen & (1u << i)) != 0;
        }
    }
    return false;
}

}  // namespace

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

}  // namespace ui::schema
