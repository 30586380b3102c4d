/*
 * Holds the three shared name texts and the four OutsideFile objects of the import wizards, and
 * implements their use-counted open and close, line appending and error keeping. OutsideFilesInit
 * builds fresh objects bound to the texts and publishes raw pointers to them; OutsideFilesKill
 * closes and destroys them and nulls the pointers. Every result passes through keep(), so
 * lastError() reflects the latest call. DB3 and ImpFile both read their name from
 * Glo_transferfile.
 */
#include "outsidefiles.h"

#include "runtime/codepage.h"
#include "runtime/filereplace.h"
#include "runtime/record.h"
#include "runtime/stockmessages.h"
#include "runtime/textwidth.h"

#include <QDir>
#include <memory>

SharedText Glo_transferfile;
SharedText Glo_memofile;
SharedText Glo_dupefilename;

OutsideFile *ImpFileAccess = nullptr;
OutsideFile *DB3Access = nullptr;
OutsideFile *DBMAccess = nullptr;
OutsideFile *DupesFileAccess = nullptr;

namespace {

// These own the objects; the exported raw pointers only borrow them.
std::unique_ptr<OutsideFile> g_impFile, g_db3, g_dbm, g_dupesFile;

} // namespace

QString OutsideFile::name() const { return clipped(m_storedName.get()); }

QString OutsideFile::path() const
{
    const QString n = name();
    // A blank name stays blank, so open() reports FileNotFound. A relative name resolves against
    // the start-up folder ("data/x.csv" becomes "<start-up>/data/x.csv"), while an absolute one
    // stands as is.
    return n.isEmpty() ? n : QDir::cleanPath(QDir(startupFolder()).absoluteFilePath(n));
}

int OutsideFile::open()
{
    if (m_uses > 0) {
        // A nested open only counts a use, even if the name has changed since; the file stays open
        // under its first path until the last close.
        ++m_uses;
        return keep(StoreError());
    }
    const QString p = path();
    if (p.isEmpty())
        return keep(StoreError(StoreCode::FileNotFound));
    m_file.setFileName(p);
    if (m_use == Use::Create) {
        // Written by the program, perhaps in a folder others may write in.
        if (const Result<> opened = openOwnTextFile(m_file, p); !opened)
            return keep(opened.error());
        m_uses = 1;
        return keep(StoreError());
    }
    if (!QFile::exists(p))
        return keep(StoreError(StoreCode::FileNotFound));
    if (!m_file.open(QIODevice::ReadOnly)) {
        // PermissionsError maps to AccessDenied; any other failure maps to FileSystemError with
        // Qt's error text.
        const int code
            = m_file.error() == QFileDevice::PermissionsError ? StoreCode::AccessDenied : StoreCode::FileSystemError;
        return keep(StoreError(code, m_file.errorString()));
    }
    m_uses = 1;
    return keep(StoreError());
}

void OutsideFile::close()
{
    if (m_uses == 0)
        return;
    // The file closes only on the last use; a close with no use left does nothing.
    if (--m_uses == 0)
        m_file.close();
}

int OutsideFile::appendLine(QStringView line)
{
    if (m_uses == 0)
        return keep(StoreError(StoreCode::FileNotOpen));
    QByteArray bytes = CodePage::encode(cutToWidth(line, DupesLineChars), CodePage::Set::Ansi);
    bytes += "\r\n";
    // The flush after each line makes a failed write show up at that line rather than at close.
    if (m_file.write(bytes) != bytes.size() || !m_file.flush())
        return keep(StoreError(StoreCode::FileSystemError, m_file.errorString()));
    return keep(StoreError());
}

MessageAnswer OutsideFile::report(int number, const StoreError &error)
{
    return messages().throwMessage(number, storeErrorContext(fileNameText(), error));
}

void OutsideFile::shutdown()
{
    m_file.close();
    m_uses = 0;
}

void OutsideFilesInit()
{
    // Dropping any earlier set first means a second Init leaves no old object open.
    OutsideFilesKill();
    g_dbm = std::make_unique<OutsideFile>(Glo_memofile, OutsideFile::Use::Read);
    g_db3 = std::make_unique<OutsideFile>(Glo_transferfile, OutsideFile::Use::Read);
    g_impFile = std::make_unique<OutsideFile>(Glo_transferfile, OutsideFile::Use::Read);
    g_dupesFile = std::make_unique<OutsideFile>(Glo_dupefilename, OutsideFile::Use::Create);
    DBMAccess = g_dbm.get();
    DB3Access = g_db3.get();
    ImpFileAccess = g_impFile.get();
    DupesFileAccess = g_dupesFile.get();
}

void OutsideFilesKill()
{
    for (auto *f : {&g_dbm, &g_db3, &g_impFile, &g_dupesFile}) {
        // shutdown() closes the file whatever its use count, before the object is destroyed.
        if (*f)
            (*f)->shutdown();
        f->reset();
    }
    DBMAccess = DB3Access = ImpFileAccess = DupesFileAccess = nullptr;
}
