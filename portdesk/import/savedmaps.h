#pragma once

// Saved import maps ("Map Structures"): the links between source fields and
// destination fields of an import wizard kept under a description in the
// work file (ImpLayt, one row per map; SUBIM, one row per destination field
// with the number of the source field linked to it, 0 for none), and the
// windows that list, change and delete them.
//
// A map names source fields by number only: the column of a comma-separated
// record, the field of a dBase table. Its type ("ASCII", "dBASE") and source
// file are shown to the user and play no part when it is applied, so every
// wizard of a destination offers every map of that destination. Override
// texts are not part of a map.
//
// A wizard wires its "S&ave" and "&Retrieve" to SaveImportMap and
// RetrieveImportMap with its own rows and source texts; the routines work on
// the shared DestFieldRow list, whatever kind of source the wizard reads.

#include "framework/browsewindow.h"
#include "framework/updateform.h"
#include "importfields.h"

#include <QStringList>
#include <functional>

class PictureEntry;
class QPlainTextEdit;
class QPushButton;

// The type a map is stored with by the wizards of each kind of source.
extern const QString MapTypeAscii; // "ASCII"
extern const QString MapTypeDBase; // "dBASE"

// Stores `rows` as a new map of `destination` ("Products", stored upper
// case) with `description`, `sourcePath` (upper case, first 65 characters)
// and `type`: the ImpLayt row and one SUBIM row per destination row, in one
// transaction. Opens the work tables it needs for the call. Returns the new
// map's number; 0 when the map could not be stored (the file object has
// said why; nothing is left behind). A SUBIM row that fails is reported and
// the others are still stored.
qint64 StoreImportMap(const QString &destination, const QString &type, const QString &sourcePath,
                      const QString &description, const QList<DestFieldRow> &rows);

// Applies the map numbered `sysid` to `rows`: each destination row that has
// a row in the map is linked to the map's source number and shows the text
// of that source field now (`sourceTexts`, index 0 = source field 1, cut to
// 30 characters); source number 0 unlinks it. A source number that
// `sourceTexts` does not have shows "Source File Field Not Found!" (asked
// on behalf of `asker`) and leaves that row unlinked. Rows without a row in
// the map, and every override text, stay as they were.
void ApplyImportMap(qint64 sysid, QList<DestFieldRow> &rows, const QStringList &sourceTexts, QWidget *asker);

// The wizard's "S&ave": asks the description ("GetImpDesc") on behalf of
// `wizard`, then stores a copy of `rows` taken now. A blank description
// stores nothing and says nothing. `done` runs afterwards (whether or not a
// map was stored) while the wizard is open, to refresh its lists.
void SaveImportMap(ProcedureWindow *wizard, const QString &destination, const QString &type, const QString &sourcePath,
                   const QList<DestFieldRow> &rows, std::function<void()> done);

// The wizard's "&Retrieve": lists the maps of `destination` ("GetImpLayt")
// on behalf of `wizard`; when the user selects one, `apply` runs with its
// number (the wizard then calls ApplyImportMap on its rows and refreshes its
// lists). "Close" or the close box applies nothing.
void RetrieveImportMap(ProcedureWindow *wizard, const QString &destination, std::function<void(qint64 sysid)> apply);

// "Saved Import Map Structures" (GetImpLayt): the maps of one destination,
// the highlighted map's description below the list. A pick list: "&Select"
// (or a double click) hands the highlighted map back with
// ResponseCompleted; "Close" and the close box end it with
// ResponseCancelled. "&Change" and "&Delete" call the map's form.
class ImportMapListWindow : public BrowseWindow
{
    Q_OBJECT
public:
    // `destination`: the label whose maps are listed (any case).
    explicit ImportMapListWindow(const QString &destination);

    QPlainTextEdit *descriptionBox() const { return m_description; }
    QPushButton *selectButton() const { return m_select; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *closeButton() const { return m_close; }

protected:
    int init() override;

private:
    void showDescription();

    QString m_label;
    QPlainTextEdit *m_description;
    QPushButton *m_select, *m_insert, *m_change, *m_delete, *m_close;
};

// "Update a saved layout" (UpdImpLayt): changes a map's destination label,
// source file, type and description; the map's number never changes, so its
// rows stay with it. A delete request asks "Confirm Delete" and deletes the
// map with its rows; an insert request is refused with "Invalid Request".
class ImportMapFormWindow : public UpdateForm
{
    Q_OBJECT
public:
    ImportMapFormWindow(int request, const Record &record);

    PictureEntry *destinationEntry() const { return m_destination; }
    PictureEntry *sourceEntry() const { return m_source; }
    PictureEntry *typeEntry() const { return m_type; }
    QPlainTextEdit *descriptionBox() const { return m_description; }

private:
    PictureEntry *m_destination, *m_source, *m_type;
    QPlainTextEdit *m_description;
};
