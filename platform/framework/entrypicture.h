#pragma once

#include "framework/framework_export.h"

#include <QString>
#include <optional>

// What entries and the F5/F6 keys need of the runtime's pictures (@d17,
// @n10.2, @s20 ..., see picture.h): whether a picture shows dates or numbers,
// and the two directions between an entry's stored form (day number, plain
// digits, exact decimal, text) and its display text. A text that is not a
// picture shows and takes text as it is.
namespace EntryPicture {

// True for date pictures (@d...).
bool isDate(QStringView picture);
// True for number pictures (@n...).
bool isNumeric(QStringView picture);
// The display text of `stored` (for a date, a day number; 0 shows nothing).
// Numbers come without the picture's leading blanks.
FRAMEWORK_EXPORT QString format(QStringView picture, QStringView stored);
// The stored form of a display text; nullopt, with the reason in *error,
// when the text does not fit the picture. A blank date gives "0".
FRAMEWORK_EXPORT std::optional<QString> parse(QStringView picture, QStringView text, QString *error = nullptr);
// A day number as the system's short date (picture @d17); blank for 0.
FRAMEWORK_EXPORT QString shortDate(int day);

} // namespace EntryPicture
