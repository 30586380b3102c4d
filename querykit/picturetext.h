#pragma once

#include <QString>

// `value` in its stored form (a day number, a time, plain digits) shown with
// display picture `picture`; the value unchanged when the picture cannot
// show it.
QString pictureText(const QString &value, const QString &picture);
