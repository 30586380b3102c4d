#pragma once

// The source of the dBase import wizards: a dBase III or IV table (.DBF), or
// a FoxPro one, and its memo file (.DBT; .FPT beside a FoxPro table), opened
// read-only. The wizard browses it record by
// record; the import run reads it again from its first record on a thread of
// its own, with an object of its own.
//
// Records marked deleted ("*") are neither shown nor imported.

#include "runtime/codepage.h"
#include "runtime/dbasereader.h"
#include "runtime/result.h"

#include <QFile>
#include <QStringList>
#include <memory>
#include <optional>

class DBaseSource
{
public:
    DBaseSource();
    ~DBaseSource();
    DBaseSource(const DBaseSource &) = delete;
    DBaseSource &operator=(const DBaseSource &) = delete;

    // Opens the table (read-only; others may go on using it) and reads its
    // structure and what it declares of its code page (DBase::tableDeclaration);
    // a pair left part-way by a writer that was cut off is first made whole
    // (see FileReplacement::recover). Error::NotOpen when the file cannot be
    // opened (the file system's reason in the message; a name that stands for
    // no file - a named pipe, a folder - is refused at once, never waited
    // on; so is its code-page file, and one that cannot be read is said
    // with the reason, naming it), Error::Empty for a
    // file of no bytes, the reader's error for a header no table has,
    // Error::CodePage for a code page that cannot be read (the message names
    // the table and what it declares). Closes what was open before.
    DBase::Result<> open(const QString &tablePath);
    void close();
    bool isOpen() const { return m_table.isOpen(); }
    // Whether the last open() refused the table for a reason its message
    // gives, naming the file at fault: a replacement of it and its memo file
    // is under way, or was left part-way and cannot be made whole; or the
    // name stands for no file (a named pipe, a folder, a device), or its
    // code-page file's does.
    bool refused() const { return m_refused; }
    QString tablePath() const { return m_tablePath; }

    const DBaseReader &reader() const { return *m_reader; }
    // The field names as the descriptors give them (up to their first NUL).
    QStringList fieldNames() const;
    // The table has a memo field (type M): its memo file is wanted.
    bool hasMemo() const { return m_reader->hasMemoField(); }
    // The memo file beside the table: the table's name with its extension
    // replaced by ".DBT", or ".FPT" for a FoxPro table (see DBase::memoFilePath).
    QString memoPath() const;
    // Opens the memo file (as the table: a name that is no file is refused
    // at once) and reads its header. A failure when it is missing
    // (FileNotFound) or cannot be read (the message names it): memos then
    // contribute nothing.
    Result<> openMemo();

    // The page the table's text (field names and memos too) is read in: the
    // page the table names, every value; else UTF-8 when its text is UTF-8,
    // or mixed text that reads best as UTF-8, as a whole (the fields of every
    // record, and the start of the memos they name once the memo file is
    // open: see CodePage::Utf8Detector::readsAsUtf8, weighed against the
    // page `choice` gives); else the page its code-page file or language
    // driver gives (ANSI, OEM), or the user's ANSI or OEM page as `choice`
    // says ("OEM to ANSI" chooses Oem).
    void setCodePage(CodePage::Set choice);
    // That page as "Values Not Imported" names it: "the code page the table
    // declares, \"UTF-8\" (in PARTS.cpg)", "Windows-1252, in which the table
    // is read".
    QString pageAsRead() const;
    // Where the table's code-page file names another page than its header's
    // language-driver byte: what the user is told, naming both and the page
    // read (the file's), with the first value that reads otherwise in the
    // two. Empty for any other table.
    QString codePageNotice() const;

    // The number of the first record that is not deleted, from record `from`
    // on, going forward (`step` 1) or backward (-1); 0 when there is none
    // before the table ends (or the file ends inside a record).
    qint64 liveRecord(qint64 from, int step, DBaseRecord *record) const;

    // A record's fields as the source list shows them (DBase::displayText).
    QStringList shownTexts(const DBaseRecord &record) const;
    // A record's fields as the conversion takes them: each field's bytes
    // exactly as stored (trailing and leading blanks kept), as text, but a
    // Varchar value without the padding its _NullFlags mark (see
    // DBaseReader::valueBytes); a binary field's value written out (see
    // DBase::fieldText). The fields (1 = the first) whose bytes are not all
    // in the page (UTF-8 that is not, a byte the page leaves undefined) are
    // added to `unreadable` when given: their text holds U+FFFD for each.
    QStringList values(const DBaseRecord &record, QList<int> *unreadable = nullptr) const;

    // The memo whose first block a memo field's value names: its text cut to
    // `maxChars` characters. Blank or zero names no memo; a memo block past
    // the end of the file, one whose length is shorter than its own header,
    // and a memo file that is not open give an empty text. A memo that the
    // file cuts short gives what the file holds of it. `unreadable`, when
    // given, is set to whether some of its bytes are not in the page.
    QString memo(QStringView blockText, int maxChars, bool *unreadable = nullptr) const;
    // The text that the value of field `field` (1 = the first) puts into a
    // memo: a memo field's memo (see memo(), which sets `unreadable`); any
    // other field's own text without its padding (trailing blanks, and a
    // number's leading ones), cut to `maxChars` characters.
    QString memoText(int field, QStringView value, int maxChars, bool *unreadable = nullptr) const;

private:
    // The page read in (see setCodePage), the text judged when first needed.
    int page() const;
    bool textIsUtf8() const;

    QFile m_table;
    QFile m_memoFile;
    std::unique_ptr<DBaseReader> m_reader;
    std::unique_ptr<DBaseMemoReader> m_memo;
    QString m_tablePath;
    bool m_refused = false;
    DBase::Declaration m_declaration;
    CodePage::Set m_choice = CodePage::Set::Ansi;
    mutable std::optional<bool> m_utf8Text; // judged, of a table that names no page
};
