/*
 * Shows and reads decimal numbers in the system locale's format, so a user whose locale writes a
 * comma sees and types a comma.
 */
#include "platform/forms/user_numbers.h"

#include <QLocale>

#include "core/exceptions.h"
#include "platform/forms/user_locale.h"

namespace kzmv {

std::string UserDecimalSeparator() { return QLocale::system().decimalPoint().toStdString(); }

double StrToFloatUser(const std::string& text) {
    QLocale locale = QLocale::system();
    // Group separators are refused: in a locale whose group separator is a dot, "1.234,5" fails
    // instead of reading as 1234.5.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(QString::fromStdString(text).trimmed(), &ok);
    // Empty or blank text fails too, as does anything left over after the number.
    if (!ok) throw EConvertError("'" + text + "' is not a valid floating point value");
    return value;
}

}  // namespace kzmv
