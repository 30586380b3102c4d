#pragma once

#include "runtime/wmf.h"

#include <QDir>
#include <QFile>
#include <QSize>
#include <QStringList>
#include <QTest>

#include <functional>

// Page images for the preview's tests: small Windows metafiles written as
// fresh files (a name no earlier call of the process used) into a folder.

struct PageImageOptions
{
    QString prefix = {}; // before "PAGE<k>" in the page's text
    QPoint at = {1000, 1000};
    QSize size = {};    // the page's size; the writer's default when empty
    int fontHeight = 0; // the text's height; the writer's default when 0
    // Draws more on page k (1-based) after its "PAGE<k>" text.
    std::function<void(Wmf::Writer &, int k)> more = {};
};

// Writes `n` pages, each with the text "<prefix>PAGE<k>", into `folder`;
// returns their full names in page order. A file that cannot be written
// fails the running test.
inline QStringList writePageImages(const QString &folder, int n, const PageImageOptions &o = {})
{
    static int made = 0;
    QStringList files;
    for (int k = 1; k <= n; ++k) {
        Wmf::Writer w(o.size.isEmpty() ? QSize(Wmf::DefaultWidth, Wmf::DefaultHeight) : o.size);
        if (o.fontHeight > 0) {
            Wmf::Font f;
            f.height = o.fontHeight;
            w.setFont(f);
        }
        w.text(o.at.x(), o.at.y(), QStringLiteral("%1PAGE%2").arg(o.prefix).arg(k));
        if (o.more)
            o.more(w, k);
        const QString name = QDir(folder).filePath(QStringLiteral("page%1.wmf").arg(++made));
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(w.finish()) < 0)
            QTest::qFail(qPrintable(QStringLiteral("cannot write ") + name), __FILE__, __LINE__);
        files << name;
    }
    return files;
}
