// Small helpers of the loader's tests: a stderr capture split into lines, and the XML of one
// numeric control with a control number.
#pragma once

#include <string>

#include <QString>
#include <QStringList>

namespace loader_test {

inline QStringList Lines(const std::string& text) {
    return QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline std::string Numeric(int id, const std::string& name = "n") {
    return "<item><widget class=\"PwNumeric\" name=\"" + name +
           "\"><property name=\"controlId\" stdset=\"0\"><number>" + std::to_string(id) +
           "</number></property></widget></item>\n";
}

}  // namespace loader_test
