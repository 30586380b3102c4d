#pragma once

// Report pages for the preview's tests: page k carries a title, its marker
// "PAGEk" (read back from printed PDFs), 30 lines of catalogue text and a
// footer "Page k of n"; the pages listed in `special` also hold "Zanzibar".

#include "runtime/wmf.h"

#include <QDir>
#include <QFile>
#include <QStringList>

inline QStringList writePreviewPages(const QString &folder, int count, const QList<int> &special = {},
                                     const QString &prefix = QStringLiteral("page"))
{
    QStringList files;
    Wmf::Writer w;
    Wmf::Font title;
    title.height = 250;
    title.weight = 700;
    const Wmf::Font body;
    for (int k = 1; k <= count; ++k) {
        w.setFont(title);
        w.text(600, 500, QStringLiteral("Varnholt Catalogue of Products"));
        w.setFont(body);
        w.text(6800, 560, QStringLiteral("PAGE%1").arg(k));
        w.line(600, 850, 7900, 850);
        for (int row = 0; row < 30; ++row)
            w.text(600, 1100 + row * 280,
                   QStringLiteral("Item %1.%2   Walnut writing desk, oiled, with two drawers   %3.95")
                       .arg(k)
                       .arg(row + 1)
                       .arg(100 + (k * 7 + row * 13) % 800));
        if (special.contains(k))
            w.text(600, 9700, QStringLiteral("Shipped from Zanzibar"));
        w.rectangle(QRect(600, 10100, 7300, 300));
        w.text(3600, 10400, QStringLiteral("Page %1 of %2").arg(k).arg(count));
        const QString name
            = QDir(folder).filePath(QStringLiteral("%1%2.wmf").arg(prefix).arg(k, 4, 10, QLatin1Char('0')));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(w.finish());
        files << name;
    }
    return files;
}
