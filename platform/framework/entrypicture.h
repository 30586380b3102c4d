#pragma once

#include <QString>
#include <optional>

// What the window framework needs of pictures (@d17, @n10.2, @s20 ...):
// whether a picture shows dates, and the two directions between an entry's
// stored form (day number, plain digits, exact decimal, text) and its
// display text. Entries and the F5/F6 keys go through these functions only.
namespace EntryPicture {

// True for date pictures (@d...).
bool isDate(QStringView picture);
// The display text of `stored` (for a date, a day number; 0 or blank shows
// nothing).
QString format(QStringView picture, QStringView stored);
// The stored form of a display text; nullopt when the text does not fit the
// picture. A blank date gives "0".
std::optional<QString> parse(QStringView picture, QStringView text);
// A day number as the system's short date (picture @d17); blank for 0.
QString shortDate(qint64 day);

} // namespace EntryPicture
