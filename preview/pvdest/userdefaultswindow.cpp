// "View and Print Defaults".

#include "pvdest.h"

void QVR_USERDEFAULTS(PreviewSession &s, const QString &sectionName, const QString &orientation)
{
    Q_UNUSED(s);
    Q_UNUSED(sectionName);
    Q_UNUSED(orientation);
}
