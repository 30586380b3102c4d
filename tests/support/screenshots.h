#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

// With VARN_SCREENSHOTS naming a folder, saves a picture of `w` there as
// `name` for a person to look at. True when saved, or when no pictures were
// asked for:
//
//   QVERIFY(saveScreenshot(w, "browse-vendors.png"));
inline bool saveScreenshot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("VARN_SCREENSHOTS");
    return folder.isEmpty() || w->grab().save(QDir(folder).filePath(name));
}
