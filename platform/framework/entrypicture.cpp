#include "entrypicture.h"

#include "runtime/picture.h"

namespace {

// A picture that cannot be read shows and takes text as it is.
Picture pictureOf(QStringView text) { return Picture::parse(text).value_or(Picture()); }

} // namespace

namespace EntryPicture {

bool isDate(QStringView picture) { return pictureOf(picture).isDate(); }

QString shortDate(int day) { return formatPicture(u"@d17", Decimal::fromInt(day)); }

QString format(QStringView picture, QStringView stored)
{
    const Picture p = pictureOf(picture);
    QString shown = p.format(stored);
    // Entries align numbers themselves; the picture's leading blanks would
    // only push the text about.
    if (p.isNumeric())
        shown = shown.trimmed();
    return shown;
}

std::optional<QString> parse(QStringView picture, QStringView text, QString *error)
{
    return pictureOf(picture).parseText(text, error);
}

bool isNumeric(QStringView picture) { return pictureOf(picture).isNumeric(); }

} // namespace EntryPicture
