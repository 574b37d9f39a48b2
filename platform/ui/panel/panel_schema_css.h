// Style sheets and the CSS of rich text (style attributes, <style> elements), as the panel-file
// check reads them: the parts of panel_schema_text that both share.
#pragma once

#include <initializer_list>
#include <string_view>

#include <QString>
#include <QStringView>

#include "platform/ui/panel/panel_schema_text.h"

namespace ui::css {

// A widget's style sheet may set only what cannot hide or break a control; the CSS of rich
// text only may not load anything or size a font out of bounds.
enum class Use { kStyleSheet, kRichText };

// url(), @ rules and backslash escapes, anywhere in `css`, which starts at `base` in the text.
TextFault LoadingFault(QStringView css, qsizetype base);
// The declarations "name: value; ..." of `css`.
TextFault DeclarationsFault(QStringView css, qsizetype base, Use use);
// Rules "selector { declarations } ...", or declarations alone, as Qt takes a widget's own
// style sheet; what loads a file is looked for first.
TextFault SheetFault(QStringView css, qsizetype base, Use use);

// White space as Qt's rich-text parser takes it.
bool IsSpace(QChar c);
// Whether `name` is one of `names`, case aside.
bool Is(QStringView name, std::initializer_list<std::string_view> names);
bool StartsWith(QStringView text, qsizetype at, QLatin1String what);
// The start of a long value, for a message.
QString Shown(QStringView text);

}  // namespace ui::css
