#pragma once

// Saved export field selections: the fields tagged in an export form's list
// kept under a description in the work file (outlayt, one row per
// selection; subotlayt, one row per tagged field, by the field's upper-case
// name), and the windows that list, change and delete them.
//
// A selection belongs to one data file (PRODUCTS, VENDORS, CUSTOMERS). Its
// type ("A" saved while the comma-delimited format was chosen, "D" for
// either dBase format) is shown in the list only: applying a selection
// changes the tags, never the format or an option.

#include "framework/browsewindow.h"
#include "framework/updateform.h"
#include "framework/valuelabel.h"

#include <functional>

class QLabel;
class QPushButton;
class PictureEntry;

// Stores the tagged rows of the export field list (the work table
// exportsels, in its stored order) as a new selection of `fileLabel`
// (stored upper case) with `type` and `description`, in one transaction.
// Returns the new selection's number; 0 when it could not be stored (the
// file object has said why; nothing is left behind).
qint64 StoreExportSelection(const QString &fileLabel, const QString &type, const QString &description);

// The field names of selection `number` (upper case, as stored).
QStringList ExportSelectionFields(qint64 number);

// "Field Not Found!": a saved field that the form's field list does not
// have. `fileName` is the word the text ends with ("Products").
void ReportSelectionFieldNotFound(const QString &field, const QString &fileName, QWidget *asker);

// "Export Field Selections" (Pickoutl): the selections of one data file,
// type "A" before type "D". A pick list: "&Select" (or a double click) hands
// the highlighted selection back with ResponseCompleted; "Close" and the
// close box end it with ResponseCancelled. "&Insert", "&Change" and
// "&Delete" call the selection's form (which refuses an insert).
class ExportSelectionListWindow : public BrowseWindow
{
    Q_OBJECT
public:
    // `fileLabel`: the data file whose selections are listed (any case).
    explicit ExportSelectionListWindow(const QString &fileLabel);

    QPushButton *selectButton() const { return m_select; }
    QPushButton *insertButton() const { return m_insert; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *closeButton() const { return m_close; }

protected:
    int init() override;

private:
    QString m_label;
    QPushButton *m_select, *m_insert, *m_change, *m_delete, *m_close;
};

// "Update Selection" (UpdOutL): changes a selection's description; its
// number, file label and type are shown and stay. A delete request asks
// "Confirm Delete" and deletes the selection with its field rows; an insert
// request is refused with "Invalid Request".
class ExportSelectionFormWindow : public UpdateForm
{
    Q_OBJECT
public:
    ExportSelectionFormWindow(int request, const Record &record);

    QLabel *fileNameDisplay() const { return m_fileName; }
    QLabel *typeDisplay() const { return m_type; }
    PictureEntry *descriptionEntry() const { return m_description; }

private:
    ValueLabel *m_fileName, *m_type;
    PictureEntry *m_description;
};
