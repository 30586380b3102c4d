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
    qint64 WQPOS = 0; // position of the text's first byte in the page file, 1 = first byte
    QString WQTEXT;   // the text as printed, full length
    qint16 WQY = 0;
    qint16 WQX = 0;
};

// The texts of a page image, read record by record (by record size; the
// rectangle of a text record is skipped exactly when its options say it is
// there), each as the page prints it (Wmf::texts): a text written in pieces
// of several character sets is one text again. Texts at Y = 0 are left out.
// Sorted top to bottom, then left to right; with `byColumn` left to right,
// then top to bottom.
PVARCH_EXPORT QList<PageText> pageTexts(const QByteArray &file, bool byColumn = false);
// Where `bytes` first stand in the bytes of a text record of a page image
// (1 = first byte of the file), the records taken in the order of
// pageTexts(); 0 when in none.
PVARCH_EXPORT qint64 textBytesPosition(const QByteArray &file, const QByteArray &bytes);
// The same for a page file; false (and no texts) when it cannot be read.
PVARCH_EXPORT bool ExtractPageTexts(const QString &fileName, bool byColumn, QList<PageText> &texts);

// How the quick scan reads bytes to compare them without regard to case:
// as characters of a Windows character set (WinCharset), or as UTF-8 (the
// exact texts that page images keep in text comments).
struct QuickEncoding
{
    bool utf8 = false;
    quint8 charset = 0; // Windows-1252
};

// Scans a page file as plain bytes, in blocks of 32000 bytes with the 50
// bytes before each block carried over, for `needle`. Returns the position
// of the first occurrence (1 = first byte of the file), 0 when none. Without
// `matchCase` both sides are compared in upper case, read in `encoding`.
PVARCH_EXPORT qint64 quickScan(QIODevice &file, const QByteArray &needle, bool matchCase = true,
                               QuickEncoding encoding = {});

// The bytes a search text may stand as in a page file: in each character
// set that holds all of it, and in UTF-8 unless it is plain ASCII. The
// text is in the page where one of them is.
struct QuickNeedle
{
    QByteArray bytes;
    QuickEncoding encoding;
};
PVARCH_EXPORT QList<QuickNeedle> quickNeedles(const QString &text);
