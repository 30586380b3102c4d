#include "asciiexport.h"
#include "pagetext.h"
#include "textwork.h"

#include "framework/dialogservice.h"
#include "pvbase/pagework.h"
#include "runtime/codepage.h"
#include "runtime/filereplace.h"
#include "runtime/wincharset.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace {

// Whether a line holds nothing but blanks and ASCII white space.
bool isBlank(QStringView s)
{
    return std::all_of(s.begin(), s.end(),
                       [](QChar c) { return c == QLatin1Char(' ') || (c.unicode() >= 0x09 && c.unicode() <= 0x0D); });
}

} // namespace

bool QVR_EXPORTASCII2(PreviewSession &s, PreviewPageQueue &pages, const QString &fileName, const QString &folder,
                      qint16 columnCorrection, qint16 rowCorrection, const QString &pageSeparator, quint8 progress)
{
    const QString name = previewFolder(folder) + fileName;
    const QString separator = clipRight(pageSeparator);
    const QString title
        = s.text(QStringLiteral("WindowTitles"), QStringLiteral("ExportingPages"), QStringLiteral("Exporting Pages"));
    auto failed = [&](const QString &why) {
        showMessage(title, clipRight(s.text(QStringLiteral("Messages"), QStringLiteral("ExportCreateError"),
                                            QStringLiteral("Unable to create export file.")))
                               + QLatin1Char('\n') + why);
        return false;
    };
    // The text is written into a new file beside the export file (a name
    // that cannot be written is told at once), which takes the export file's
    // name only once every page has been read and written: a cancelled or
    // failed export leaves the file as it was. Appending copies what it held
    // first.
    const QFileInfo target(name);
    const bool appended = s.internal.exportAppends && target.exists();
    if (target.exists() && (!target.isFile() || !target.isWritable()))
        return failed(QStringLiteral("%1 cannot be written.").arg(name));
    FileReplacement out({name});
    if (const Result<> opened = out.open(); !opened)
        return failed(opened.detail);
    QString text;
    auto line = [&](const QString &l) { text += clipRight(l) + QLatin1String("\r\n"); };
    if (appended && !isBlank(separator))
        line(separator);

    const ProgressWindow::Ptr closer
        = progress ? ProgressWindow::open(title, {.cancelText = QStringLiteral("Cancel")}) : nullptr;
    ProgressWindow *window = closer.get();
    const QStringList files = pages.files;
    const qint32 count = qint32(files.size());
    // The pages' text is gathered off the GUI thread, which leaves the page
    // files alone meanwhile (the window is modal); the file is written here
    // once the walk is over.
    bool stopped = false;
    runPageWork(window, [&](JobControl &control) {
        int shown = -1;
        for (qint32 page = 1; page <= count; ++page) {
            const int percent = page * 100 / count;
            if (percent != shown) {
                control.report(percent);
                shown = percent;
            }
            if (control.cancelled()) {
                stopped = true;
                break;
            }
            QList<PageText> texts;
            ExtractPageTexts(files.at(page - 1), false, texts);
            qint32 row = texts.isEmpty() ? 0 : texts.first().WQY;
            // The line by characters (a pair of surrogates is one), so a
            // text written over another never leaves half of one behind.
            std::u32string buffer;
            const auto lineText = [&] { return WinCharset::fromCodePoints(buffer); };
            for (const PageText &t : std::as_const(texts)) {
                if (t.WQY >= row + rowCorrection) {
                    line(lineText());
                    row = t.WQY;
                    buffer.clear();
                }
                // Exact: columnCorrection x 0.0001 x X, whole characters, never left of the line.
                const size_t column = size_t(qMax<qint64>(0, qint64(columnCorrection) * t.WQX / 10000));
                const std::u32string piece = WinCharset::codePoints(clipRight(leftJustified(t.WQTEXT)));
                if (buffer.size() < column + piece.size())
                    buffer.resize(column + piece.size(), U' ');
                buffer.replace(column, piece.size(), piece);
            }
            if (!isBlank(lineText()))
                line(lineText());
            if (!isBlank(separator) && page < count)
                line(separator);
        }
    });
    s.internal.searchText = searchGroup(QString());
    if (stopped || (window && window->cancelled()))
        return false; // the new file is dropped
    QFile &file = out.file();
    // The user's ANSI code page as long as it holds the text, else UTF-8 with
    // its mark. A file appended to keeps its own encoding, found as the CSV
    // reader finds it: a byte order mark, else UTF-8 when its bytes are UTF-8
    // text. Only an ANSI file that the new text does not fit changes: all of
    // it becomes UTF-8, the old contents carried over.
    qsizetype unheld = 0;
    QByteArray bytes = CodePage::encode(text, CodePage::Set::Ansi, &unheld);
    const bool utf8 = unheld > 0;
    std::optional<QStringConverter::Encoding> encoding;
    if (appended) {
        QFile previous(name);
        if (!previous.open(QIODevice::ReadOnly))
            return failed(previous.errorString());
        const auto readFailed = [&] { return failed(previous.errorString()); };
        if (const auto mark = CodePage::byteOrderMark(previous.peek(4))) {
            encoding = mark->encoding;
        } else {
            CodePage::Utf8Detector detector;
            for (QByteArray block; !(block = previous.read(1 << 20)).isEmpty();)
                detector.add(block);
            if (previous.error() != QFileDevice::NoError || !previous.seek(0))
                return readFailed();
            if (detector.readsAsUtf8())
                encoding = QStringConverter::Utf8;
        }
        if (!encoding && utf8) {
            QByteArray old = previous.readAll();
            if (previous.error() != QFileDevice::NoError)
                return readFailed();
            old = CodePage::Utf8Bom + fromAnsi(old).toUtf8();
            if (file.write(old) != old.size())
                return failed(file.errorString());
            encoding = QStringConverter::Utf8;
        }
        while (!previous.atEnd()) {
            const QByteArray block = previous.read(1 << 20);
            if (block.isEmpty() || file.write(block) != block.size())
                return failed(previous.error() != QFileDevice::NoError ? previous.errorString() : file.errorString());
        }
    } else if (utf8) {
        text.prepend(QChar(0xFEFF));
        encoding = QStringConverter::Utf8;
    }
    if (encoding) {
        QStringEncoder encoder(*encoding);
        bytes = encoder.encode(text);
    }
    if (file.write(bytes) != bytes.size())
        return failed(file.errorString());
    if (const Result<> committed = out.commit(); !committed)
        return failed(committed.detail);
    return true;
}
