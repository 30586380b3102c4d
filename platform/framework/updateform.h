#pragma once

#include "framework/framework_export.h"

#include "procedurewindow.h"
#include "runtime/record.h"
#include "runtime/storeerror.h"

#include <QAbstractButton>

#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class FileAccess;
class FileRelations;
class PictureEntry;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;

// The framework's update form: edits a copy of one record for its browse's
// request and saves it through the file's objects.
//
// Writing a form: a subclass builds its controls in its constructor, binds
// each entry to its field and names its buttons:
//   auto *entry = bindEntry(new PictureEntry("@s40"), LOO::CATEGORY, promptLabel);
//   addHistoryField(entry, LOO::CATEGORY);
//   setOkButton(ok); setCancelButton(cancel);
//   setRecordName("Lookup");   // "Adding a Lookup Record" / "Changing a Lookup Record"
// and may replace validateRecord() to refuse a record with a message.
//
// Requests (the constructor's `request`):
//   RequestInsert  the record as the browse primed it; saved with the file
//                  object's insert ("Duplicate Key Error" names the key);
//   RequestChange  the record as read from the file; saved through the
//                  relation object (a duplicate key shows "Record was not
//                  updated", other failures "Record Update Error", which
//                  offers to try again). A record that another station
//                  changed since it was read is read again: that version
//                  becomes the form's record and is shown, and the user is
//                  told ("Record Was Not Updated", which points to Ctrl+',
//                  on a form with history fields; else "Update Operation
//                  Error"); the next OK writes over that version. A record
//                  another station deleted is said to be gone, with the
//                  question whether to close the form: Yes ends it
//                  cancelled, No keeps it open as the user left it;
//   RequestDelete  never opens: "Confirm Delete" is asked, Yes deletes
//                  ("Record Delete Error" offers to try again; a record
//                  changed by another station is left, with "Update
//                  Operation Error").
// Any other request shows "Invalid Request" and the form does not open.
//
// OK takes every entry (an entry whose text does not fit its picture is
// refused with "Invalid Entry"), runs validateRecord(), copies the record
// into the form's history (so Ctrl+' gives back what was typed also after
// the save failed), and saves. A failed save leaves the form open
// with the focus on its first entry. On success the form ends with
// ResponseCompleted and hands the saved record (with its row id) back; a
// form that asks "Record Added" (setAskRecordAdded) starts a new record on
// Yes instead and ends Completed when it is closed later.
//
// Cancel, the close box or the program's close-down, after a change, ask
// "Save Record": Yes saves as OK does (staying open when that fails, unless
// the record is gone and the user chose to close), No closes without
// saving, Cancel keeps the form open.
//
// Ctrl+' in a history field puts back the value that field had the last
// time OK completed this form in this process (blank before that). Check
// boxes store "Y" and "N".
class FRAMEWORK_EXPORT UpdateForm : public ProcedureWindow
{
    Q_OBJECT
public:
    // `file` and `relations` (may be null: writes go through `file`) are
    // not owned. `record` is the browse's copy for the request.
    UpdateForm(const QString &procedureName, FileAccess *file, FileRelations *relations, int request,
               const Record &record, QWidget *parent = nullptr);
    ~UpdateForm() override;

    // The record's name in the titles: "Adding a <name> Record".
    void setRecordName(const QString &name) { m_recordName = name; }
    // Titles of the form's own in place of those ("Path Will Be Added").
    void setTitles(const QString &adding, const QString &changing)
    {
        m_addingTitle = adding;
        m_changingTitle = changing;
    }
    void setAskRecordAdded(bool ask) { m_askRecordAdded = ask; }

    // Binds an entry (taken as a child of the form) to `field`; an "@s"
    // picture limits the entry's length. `prompt` becomes the entry's
    // label (for messages and screen readers). Returns the entry.
    PictureEntry *bindEntry(PictureEntry *entry, int field, QLabel *prompt = nullptr);
    // Binds a check box to a one-character field: checked "Y", else "N".
    QCheckBox *bindCheck(QCheckBox *box, int field);
    // Binds a drop-down list to `field`: the field stores the chosen item's
    // data (Qt::UserRole) when it has some, else its text. A stored value
    // that no item holds is added as an item of its own, so it is kept.
    QComboBox *bindCombo(QComboBox *box, int field);
    // Binds a text box to `field`, or with MemoField to the record's memo.
    // Text beyond the field's width is cut when it is taken.
    static constexpr int MemoField = -1;
    QPlainTextEdit *bindText(QPlainTextEdit *box, int field, QLabel *prompt = nullptr);
    // Ctrl+' in `control` (a bound control) puts back the field's history
    // value.
    void addHistoryField(QWidget *control, int field);
    void setOkButton(QAbstractButton *button);
    void setCancelButton(QAbstractButton *button);
    QAbstractButton *okButton() const { return m_okButton; }
    QAbstractButton *cancelButton() const { return m_cancelButton; }
    // The usual "OK", "Cancel" and "Help" buttons, wired (OK saves, Cancel
    // closes as the close box does, Help shows the form's help page), in a
    // right-aligned row to place in the form's layout. Blank tips: none.
    QHBoxLayout *addStandardButtons(const QString &okTip = QString(), const QString &cancelTip = QString());
    // "&OK" and "&Cancel" alone, wired as above, in a right-aligned row.
    QHBoxLayout *addOkCancelButtons();
    // A form that only changes and deletes records (new ones are made
    // elsewhere) refuses an insert request with "Invalid Request" before
    // its file opens.
    void setInsertRefused(bool refused) { m_insertRefused = refused; }

    // The record being edited (screen values are taken into it on OK).
    const Record &record() const { return m_record; }
    Record &record() { return m_record; }
    // Shows the record in the bound controls.
    void showRecord();
    // Takes the bound controls into the record. False (with "Invalid
    // Entry" shown and the focus on the entry, the record as it was) when a
    // text does not fit.
    bool takeScreen();
    // True when the screen differs from the record as last loaded or saved.
    bool hasChanges() const;
    // OK: takes the screen, checks, saves; ends the form on success.
    // Returns true when the record was saved.
    bool accept();

    // The history record of the form `procedureName` (blank fields before
    // OK first completed it in this process).
    static Record history(const QString &procedureName, const TableDef *def);

protected:
    // A last check on OK, after the screen is taken. Return false, having
    // told the user why, to keep the form open.
    virtual bool validateRecord() { return true; }
    // Fills in the record of an insert when the form opens, and each fresh
    // record after "Record Added" is answered Yes (the file has primed it).
    virtual void primeFields(Record &record) { Q_UNUSED(record); }
    // Refuses a blank `field`: tells `text` under `title` and puts the
    // focus on the field's control. True when the field is not blank.
    bool requireField(int field, const QString &title, const QString &text);
    // The bound control of `field` (null when none).
    QWidget *controlOf(int field) const;
    FileAccess *file() const { return m_file; }

    int init() override;
    void showEvent(QShowEvent *event) override;
    bool queryClose(CloseReason reason) override;
    int shutdown() override;

private:
    enum class Kind { Entry, Check, Combo, Text };
    struct Binding
    {
        QPointer<QWidget> control;
        int field;
        Kind kind;
        QPointer<QLabel> prompt;
        // What the control gave back when showRecord() last showed its
        // field (none before): while it gives back the same, the user has
        // not changed it.
        std::optional<QString> shown;
    };
    static void showValue(const Binding &b, const QString &value);
    // What the control holds as the user sees it: an entry's text, a text
    // box's text, a list's stored value, "Y" or "N" for a check box.
    static QString screenValue(const Binding &b);
    // What a save or write came to: written; refused (told, the form stays
    // open); or refused because the record is gone, and the user chose to
    // close the form.
    enum class Outcome { Written, Refused, Abandoned };
    Outcome save();
    Outcome write();
    bool deleteRecord();
    // Runs `attempt` until it succeeds, reporting each failure; tries again
    // only when the failure's message (failMessage) is answered Yes. A change
    // (failMessage UpdateFailed) that meets another station's is handed to
    // takeOtherVersion().
    Outcome writeWithRetry(const std::function<StoreError()> &attempt, int failMessage);
    // Called when the store refused a change because another station changed
    // the record since this form read it. Fetches the record by its row id,
    // makes it the form's record and original, shows it and tells the user
    // (`refusal` gives the message its error); returns Refused. When the row
    // is gone, asks whether to close the form: Abandoned on Yes, else Refused.
    // When the fetch fails otherwise, puts that error in `readError` for
    // writeWithRetry to report, and returns Refused.
    Outcome takeOtherVersion(const StoreError &refusal, StoreError *readError);
    // Takes the screen into `into`; false at the first entry whose text does
    // not fit (reported and focused only when `report`). A control left as
    // it was shown leaves its field alone, so that an untouched control is
    // no change and its field keeps what it holds even where the control
    // cannot show that exactly (a memo's CR LF line ends, a date no picture
    // writes). With `report` a check box stores "Y" or "N"; without, a field
    // that the box shows as it is (e.g. blank for unchecked) is left alone.
    bool readScreen(Record &into, bool report) const;
    void focusFirst();
    void closeFile();

    FileAccess *m_file;
    FileRelations *m_relations;
    Record m_record;
    Record m_original;
    QString m_recordName;
    QString m_addingTitle, m_changingTitle;
    bool m_askRecordAdded = false;
    bool m_insertRefused = false;
    bool m_fileOpen = false;
    bool m_savedAny = false;
    bool m_shown = false;
    bool m_hasHistory = false;
    QList<Binding> m_bindings;
    QPointer<QAbstractButton> m_okButton;
    QPointer<QAbstractButton> m_cancelButton;
};
