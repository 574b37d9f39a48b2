// The panel-file checker's state, shared by its parts: the frame of each open element and the
// checker that walks the XML (panel_schema.cpp), checks each element's attributes, cells and
// children (panel_schema_elements.cpp) and the values of its texts (panel_schema_values.cpp).
// Private to the check; CheckPanelXml of panel_schema.h is its interface.
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QLatin1String>
#include <QRect>
#include <QString>
#include <QXmlStreamReader>

#include "platform/ui/panel/panel_schema_rules.h"
#include "platform/ui/panel/panel_schema_text.h"

namespace ui::schema {

// An element open on the walk's stack, with what its checks need of it when it ends.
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

// One check of one file, in one pass; the first fault ends it.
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

}  // namespace ui::schema
