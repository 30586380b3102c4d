#include "storenames.h"

#include "querykit.h"
#include "runtime/record.h" // clipped

qint32 KVQW_Response = 0;
QString KVQW_FilePath;
QString KVQW_FileName;

namespace {

struct NameState
{
    KvqwStringRef folderRef;
    KvqwStringRef fileNameRef;
    bool folderHeld = false;
    bool fileNameHeld = false;
    bool namesBuilt = false;
    QString storeFile;
};

NameState &state()
{
    static NameState s;
    return s;
}

void buildNames()
{
    NameState &s = state();
    // Folder and file name are taken whole: a long data path must not move
    // the store to a shortened (and wrong) folder.
    if (s.folderHeld)
        KVQW_FilePath = s.folderRef ? clipped(s.folderRef()) : QString();
    if (s.fileNameHeld)
        KVQW_FileName = s.fileNameRef ? clipped(s.fileNameRef()) : QString();
    if (!KVQW_FilePath.isEmpty() && !KVQW_FilePath.endsWith(u'/'))
        KVQW_FilePath += u'/';
    s.storeFile = KVQW_FilePath + (KVQW_FileName.isEmpty() ? QStringLiteral("QUERIES.TPS") : KVQW_FileName);
    s.namesBuilt = true;
}

} // namespace

void KV_SETQWFILEPATHS(std::optional<quint8> RefMode, KvqwStringRef FolderRef, KvqwStringRef FileNameRef)
{
    NameState &s = state();
    const bool modeSet = RefMode.has_value() && *RefMode != 0;
    if (FolderRef || FileNameRef) {
        // A folder handed earlier stays in force; none at all reads as an
        // empty folder.
        s.folderHeld = true;
        if (FolderRef)
            s.folderRef = std::move(FolderRef);
        s.fileNameHeld = bool(FileNameRef);
        s.fileNameRef = std::move(FileNameRef);
        if (modeSet)
            return; // built at the next use of the store
    } else if (modeSet) {
        if (*RefMode == 2) {
            s.folderHeld = false;
            s.fileNameHeld = false;
        }
        if (s.namesBuilt && !s.folderHeld && !s.fileNameHeld)
            return;
    }
    buildNames();
}

void RefreshStoreNames(std::optional<quint8> refMode) { KV_SETQWFILEPATHS(refMode); }

QString queryStoreFile()
{
    if (!state().namesBuilt)
        buildNames();
    return state().storeFile;
}

QString storeTableFullName(const QString &tableName) { return queryStoreFile() + QStringLiteral("\\!") + tableName; }

void clearStoreNames()
{
    state() = NameState();
    KVQW_FilePath.clear();
    KVQW_FileName.clear();
}
