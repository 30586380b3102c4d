#pragma once

// The text printed on report pages, read back from their page-image files:
// record by record (the texts with their places on the page and in the
// file), or as plain bytes (the quick scan).

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include "pvarch/pvarch_export.h"

// One text of a page (an entry of the work queue).
struct PageText
{
    qint64 WQPOS = 0;  // position of the text's first byte in the page file, 1 = first byte
    QByteArray WQTEXT; // the text's bytes as stored (Windows-1252), full length
    qint16 WQY = 0;
    qint16 WQX = 0;
};

// The texts of a page image, read record by record (by record size; the
// rectangle of a text record is skipped exactly when its options say it is
// there). Texts at Y = 0 are left out. Sorted top to bottom, then left to
// right; with `byColumn` left to right, then top to bottom.
PVARCH_EXPORT QList<PageText> pageTexts(const QByteArray &file, bool byColumn = false);
// The same for a page file; false (and no texts) when it cannot be read.
PVARCH_EXPORT bool ExtractPageTexts(const QString &fileName, bool byColumn, QList<PageText> &texts);

// Scans a page file as plain bytes, in blocks of 32000 bytes with the 50
// bytes before each block carried over, for `needle`. Returns the position
// of the first occurrence (1 = first byte of the file), 0 when none. Without
// `matchCase` both sides are compared in upper case.
PVARCH_EXPORT qint64 quickScan(QIODevice &file, const QByteArray &needle, bool matchCase = true);
