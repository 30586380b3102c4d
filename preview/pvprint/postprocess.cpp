#include "pvarch/pvarch.h"
#include "pvprint.h"
#include "sheets.h"

#include "framework/dialogservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

// A small window with a title and a progress bar ("Saving Pages",
// "Copying Pages"), shown while a list is worked through.
std::unique_ptr<QWidget> progressWindow(const QString &title, QProgressBar **bar)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Dialog);
    window->setWindowTitle(title);
    window->setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(window.get());
    *bar = new QProgressBar(window.get());
    (*bar)->setRange(0, 100);
    (*bar)->setAccessibleName(title);
    layout->addWidget(*bar);
    window->show();
    QCoreApplication::processEvents();
    return window;
}

} // namespace

QString savedPageName(const QString &directory, const QString &prefix, int position)
{
    return previewFolder(directory) + prefix.trimmed() + QStringLiteral("%1").arg(position, 4, 10, QLatin1Char('0'))
           + QStringLiteral(".WMF");
}

void QVR_SAVEWMF2(PreviewSession &s, const QStringList &pages, const QString &prefix, const QString &directory,
                  quint8 showWindow)
{
    QProgressBar *bar = nullptr;
    std::unique_ptr<QWidget> window;
    if (showWindow)
        window = progressWindow(
            s.text(QStringLiteral("WindowTitles"), QStringLiteral("SavingPages"), QStringLiteral("Saving Pages")),
            &bar);
    const int count = int(pages.size());
    for (int i = 1; i <= count; ++i) {
        QCoreApplication::processEvents();
        if (bar)
            bar->setValue(i * 100 / count);
        const QString target = savedPageName(directory, prefix, i);
        QFile::remove(target);
        QFile source(pages.at(i - 1));
        if (!source.copy(target)) {
            showMessage(QString(), s.text(QStringLiteral("Messages"), QStringLiteral("SavingPageError"),
                                          QStringLiteral("Unable to save page"))
                                           .trimmed()
                                       + QStringLiteral(" %1.|").arg(i) + source.errorString());
            break;
        }
    }
}

void QVR_COPIES2(PreviewSession &s, QStringList &pages, qint32 copies, quint8 collate, quint8 reverse,
                 quint8 showWindow)
{
    QProgressBar *bar = nullptr;
    std::unique_ptr<QWidget> window;
    if (showWindow)
        window = progressWindow(
            s.text(QStringLiteral("WindowTitles"), QStringLiteral("CopyingPages"), QStringLiteral("Copying Pages")),
            &bar);
    const qsizetype n = pages.size();
    qint64 total = (copies > 1 ? qint64(copies - 1) * n : 0) + (reverse && n > 0 ? n - 1 : 0);
    qint64 moves = 0;
    auto step = [&] {
        ++moves;
        if (bar && total > 0)
            bar->setValue(int(moves * 100 / total));
        if ((moves & 63) == 0)
            QCoreApplication::processEvents();
    };
    if (copies > 1 && collate) {
        const QStringList once = pages;
        for (qint32 c = 1; c < copies; ++c)
            for (const QString &p : once) {
                pages.append(p);
                step();
            }
    } else if (copies > 1) {
        QStringList out;
        out.reserve(n * copies);
        for (const QString &p : std::as_const(pages))
            for (qint32 c = 0; c < copies; ++c) {
                out.append(p);
                if (c > 0)
                    step();
            }
        pages = out;
    }
    if (reverse) {
        std::reverse(pages.begin(), pages.end());
        for (qsizetype k = 1; k < n; ++k)
            step();
    }
}

void preparePages(PreviewSession &s, QStringList &pages)
{
    InternalGroup &i = s.internal;
    s.renumQueue.clear();
    if (i.pagesLocked)
        s.marked.clear();
    if (!s.marked.isEmpty()) {
        // The pages to print first; then the others' files go, unless they
        // must stay (Print && Remain, or the report keeps its page files).
        QStringList chosen;
        for (const MarkedPage &m : std::as_const(s.marked))
            chosen.append(m.TNFILE);
        if (!i.printAndRemain && !(s.global.options1 & 0x20)) {
            for (qsizetype k = 0; k < pages.size(); ++k) {
                const bool kept = std::any_of(s.marked.cbegin(), s.marked.cend(),
                                              [&](const MarkedPage &m) { return m.TNPAGE == k + 1; });
                if (!kept && !chosen.contains(pages.at(k)))
                    QFile::remove(pages.at(k));
            }
        }
        pages = chosen;
    }
    if (i.renumberPages) {
        // With Print && Remain the positions are kept, so the placeholders
        // can be written back after printing.
        if (i.printAndRemain && s.renumQueue.isEmpty())
            for (qsizetype k = 0; k < pages.size(); ++k)
                s.renumQueue.append(QStringLiteral("0"));
        s.renumWritten.clear();
        s.renumFiles.clear();
        PreviewPageQueue queue;
        queue.files = pages;
        QVR_TEXTSEARCH(s, queue, i.callerPrints ? QStringLiteral("X") : QStringLiteral("R"),
                       searchGroup(s.global.pageNumberPlaceholder, true), 0);
    }
    if (i.savePages && !i.savePagesAtSetup)
        QVR_SAVEWMF2(s, pages, s.global.savedPagePrefix, s.global.savedPageFolder,
                     i.savePagesProgress && i.callerPrints);
    if (i.exportText && !i.exportAtSetup) {
        PreviewPageQueue queue;
        queue.files = pages;
        QVR_EXPORTASCII2(s, queue, s.global.exportFileName, s.global.exportFolder, s.global.exportColumnCorrection,
                         s.global.exportRowCorrection, s.global.exportPageSeparator,
                         i.exportProgress && i.callerPrints);
    }
}

void QVR_FIXREPORT(PreviewSession &s, QStringList &pages, quint8 toFile)
{
    preparePages(s, pages);
    const QList<int> order = printOrder(s, int(pages.size()), toFile, s.internal.canCopies);
    QStringList out;
    out.reserve(order.size());
    for (int k : order)
        out.append(k < 0 ? QString() : pages.at(k));
    pages = out;
}
