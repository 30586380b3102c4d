#pragma once

#include "runtime/runtime_export.h"

#include "codepage.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

// The code page that a dBase table's text is written in, as the table
// declares it: a code-page file beside the table (the table's name with the
// extension ".cpg"), as GIS programs write one ("UTF-8", "CP1250", "1250",
// "ANSI 1251", "8859-2"), or else the language-driver byte of its header
// (the published table of dBase and FoxPro drivers: 0xC8 Windows-1250, 0x64
// code page 852, ...).
namespace DBase {

struct Declaration
{
    enum class Kind {
        None,       // the table says nothing: the user chooses ANSI or OEM
        Ansi,       // the ANSI or OEM page of the machine that wrote the table:
        Oem,        // read as the user's
        Page,       // `page`, which CodePage reads
        Unknown,    // a page that cannot be read, or something that names none
        Unreadable, // a code-page file that cannot be read: `what` says why
    };
    Kind kind = Kind::None;
    int page = 0;
    // What the table says, as a message quotes it: "code page 932 (language
    // driver 0x13)", "\"Big5\" (in BIG.cpg)". Empty for Kind::None.
    QString what;
    // Whether the table names the page its text is in (Kind::Page): text
    // is read in it, every value. Any other table (None, Ansi, Oem) leaves
    // it to the reader.
    bool namesPage() const { return kind == Kind::Page; }
};

// What a language-driver byte declares: None for 0x00 and for a byte that
// names no driver (0xF0: nothing is declared), Ansi for 0x57 (the ANSI page
// of the machine that wrote it), the page of a driver in the table, Unknown
// for a page CodePage does not read (932 of 0x13).
RUNTIME_EXPORT Declaration languageDriverDeclaration(quint8 driver);

// What the text of a code-page file declares. Its first line counts,
// without surrounding blanks and a UTF-8 byte order mark, compared without
// regard to case: "UTF-8" or "UTF8"; "ANSI" or "OEM" alone; a page number,
// alone or after "CP", "WINDOWS", "ANSI", "OEM", "IBM" or "DOS" (and a
// blank, "-" or "_"): "1250", "CP1250", "ANSI 1251", "IBM852"; ISO-8859 as
// "8859-2", "88592", "ISO-8859-2" or "ISO8859_2". None for an empty file;
// Unknown for anything else or a page that CodePage does not read.
RUNTIME_EXPORT Declaration codePageFileDeclaration(QByteArrayView contents);

// What the table at `tablePath` declares: its code-page file (see
// codePageFilePath) when there is one that says something, else
// `languageDriver`, the byte of its header. The code-page file is opened
// as an import's source is (openRegularFile(): never waited on); one that
// cannot be read is Unreadable, with the reason naming it.
RUNTIME_EXPORT Declaration tableDeclaration(const QString &tablePath, quint8 languageDriver);

// The page a table's text is read in: the one it declares; the user's ANSI
// or OEM page (CodePage::codePage) for Ansi and Oem; the user's `choice` for
// None; nullopt for Unknown and Unreadable.
RUNTIME_EXPORT std::optional<int> readingPage(const Declaration &declaration, CodePage::Set choice);

// The language-driver byte that declares `page` (0x03 for Windows-1252,
// 0x02 for code page 850, 0xC8 for Windows-1250, 0x64 for code page 852,
// ...); 0x00 for a page that has none (775, the ISO pages, UTF-8).
RUNTIME_EXPORT quint8 languageDriverFor(int page);

// Whether a table written in `page` needs a code-page file beside it for
// other programs to read its text right: its page has no language driver
// (775, 1258, the ISO pages, UTF-8), or one that the common readers do not
// know (GDAL reads 0x7D and 0x7E, Windows-1255 and 1256, as bytes).
RUNTIME_EXPORT bool needsCodePageFile(int page);
// What a code-page file written beside a table in `page` holds, as GDAL,
// ArcGIS and codePageFileDeclaration() read it: the page's number ("1256",
// "775"), "8859-n" for ISO-8859-n, "UTF-8".
RUNTIME_EXPORT QByteArray codePageFileText(int page);

} // namespace DBase
