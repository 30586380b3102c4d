// Stand-in for the path table until the real one is merged: selects the
// stored path that matches the current data path, else the first stored
// path, else stores a "Data" folder beside PATHS and selects it. Shows no
// window. Delete this file when the real path table lands.
#include "pathstable.h"

#include "dictionary.h"
#include "reportkit.h"
#include "storecursor.h"

#include <QDir>

void OpenPathsTable(WindowHost &, ProcedureWindow *, std::function<void(bool)> then)
{
    QString chosen;
    if (PathsAccess && PathsAccess->open() == 0) {
        StoreCursor cursor(PathsAccess->table(), PAT::BY_DESCRIPTION);
        Record rec;
        const QString wanted = dataPath();
        while (cursor.next(rec)) {
            const QString path = rec.text(PAT::PathName);
            if (chosen.isEmpty() || path == wanted)
                chosen = path;
        }
        if (chosen.isEmpty()) {
            Record fresh = PathsAccess->newRecord();
            chosen = QDir(startupFolder()).filePath(QStringLiteral("Data")) + u'/';
            fresh.setText(PAT::PathName, chosen);
            fresh.setText(PAT::PathDesc, QStringLiteral("Data"));
            PathsAccess->insert(fresh);
        }
        PathsAccess->close();
    }
    if (!chosen.isEmpty()) {
        EnsurePathExists(chosen, 0);
        setDataPath(chosen);
        SetDataFileNames();
        REPWIZINIT(chosen + QStringLiteral("/RWReport.tps"));
    }
    then(!chosen.isEmpty());
}

bool EnsurePathExists(QString path, int)
{
    return QDir().mkpath(path);
}
