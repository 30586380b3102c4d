#include "picturetext.h"

QString pictureText(const QString &value, const QString &picture)
{
    // Wired to the runtime's pictures once they are available.
    Q_UNUSED(picture);
    return value;
}
