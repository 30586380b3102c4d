/*
 * Edits one record in a procedure window. Controls are bound to record fields. showRecord fills
 * them from m_record, and readScreen reads them back into a copy. save() takes the screen into the
 * record, validates it, stores it in the per-procedure history and writes it: an insert, or an
 * update or delete through the relations object when there is one, else through the file. Locked
 * writes are retried, and rows changed by another station are dealt with. m_original holds the
 * last loaded or saved values, and hasChanges compares against it. init() opens the file and
 * handles delete requests without showing the form; accept() and queryClose() lead to save(), and
 * closeFile() closes the file at most once.
 */
#include "updateform.h"

#include "accessibility.h"
#include "busywait.h"
#include "entrypicture.h"
#include "lengthlimit.h"
#include "pictureentry.h"
#include "runtime/fileaccess.h"
#include "runtime/filerelations.h"
#include "runtime/picture.h"
#include "windowcontrols.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>

namespace {

// The forms' history records, by procedure name, for the life of the process.
QHash<QString, Record> &histories()
{
    // One table shared by every form for the life of the process; it outlives the forms that fill
    // it.
    static QHash<QString, Record> h;
    return h;
}

// A bound field's value; MemoField is the record's memo.
QString fieldText(const Record &r, int field) { return field == UpdateForm::MemoField ? r.memo() : r.text(field); }

bool setFieldText(Record &r, int field, const QString &text)
{
    return field == UpdateForm::MemoField ? r.setMemo(text) : r.setText(field, text);
}

// What a drop-down list stores for its current item.
QString comboValue(const QComboBox *box)
{
    // With no current item the list stores blank.
    if (box->currentIndex() < 0)
        return QString();
    const QVariant data = box->currentData();
    // Item data is preferred over the shown text, so a list can show words while storing codes.
    return data.isValid() ? data.toString() : box->currentText();
}

} // namespace

UpdateForm::UpdateForm(const QString &procedureName, FileAccess *file, FileRelations *relations, int request,
                       const Record &record, QWidget *parent)
    : ProcedureWindow(procedureName, parent)
    , m_file(file)
    , m_relations(relations)
    , m_record(record)
    , m_original(record)
{
    // m_original starts equal to the given record; init() resets it after priming and showing.
    setRequest(request);
}

UpdateForm::~UpdateForm() = default;

Record UpdateForm::history(const QString &procedureName, const TableDef *def)
{
    const Record h = histories().value(procedureName);
    // With no history, or a history saved under another table definition, a blank record of `def`
    // is returned, so Ctrl+' never reads fields laid out differently.
    return h.isNull() || h.def() != def ? Record(def) : h;
}

PictureEntry *UpdateForm::bindEntry(PictureEntry *entry, int field, QLabel *prompt)
{
    // The form becomes the control's parent. Binding order is also the order focusFirst tries.
    entry->setParent(this);
    if (prompt)
        prompt->setBuddy(entry);
    // `shown` stays empty until showRecord, so readScreen reads every control of a form not yet
    // shown.
    m_bindings << Binding{entry, field, Kind::Entry, prompt, std::nullopt};
    return entry;
}

QComboBox *UpdateForm::bindCombo(QComboBox *box, int field)
{
    box->setParent(this);
    m_bindings << Binding{box, field, Kind::Combo, nullptr, std::nullopt};
    return box;
}

QPlainTextEdit *UpdateForm::bindText(QPlainTextEdit *box, int field, QLabel *prompt)
{
    box->setParent(this);
    box->setTabChangesFocus(true);
    if (prompt)
        prompt->setBuddy(box);
    m_bindings << Binding{box, field, Kind::Text, prompt, std::nullopt};
    // Like an entry's length, the field's width (or the memo's size) limits
    // what can be typed, so that nothing typed is dropped on saving.
    const TableDef *def = m_record.def();
    int limit = 0;
    // Without a definition the limit stays 0. Otherwise the memo uses memoSize and a field uses
    // its own size.
    if (def)
        limit = field == MemoField ? def->memoSize : def->fields.at(field).size;
    limitLength(box, limit);
    return box;
}

void UpdateForm::showValue(const Binding &b, const QString &value)
{
    switch (b.kind) {
    case Kind::Entry: static_cast<PictureEntry *>(b.control.data())->setStoredValue(value); break;
    // "Y" checks the box; any other value clears it.
    case Kind::Check: static_cast<QCheckBox *>(b.control.data())->setChecked(value == u"Y"); break;
    case Kind::Text: static_cast<QPlainTextEdit *>(b.control.data())->setPlainText(value); break;
    case Kind::Combo: {
        auto *box = static_cast<QComboBox *>(b.control.data());
        const QString wanted = value.trimmed();
        int index = -1;
        // The first item whose data, or whose text when it has none, equals the trimmed value is
        // chosen.
        for (int i = 0; i < box->count() && index < 0; ++i) {
            const QVariant data = box->itemData(i);
            if ((data.isValid() ? data.toString() : box->itemText(i)) == wanted)
                index = i;
        }
        // A value missing from the list is added as an item, so it is shown and stored back
        // unchanged. A blank value with no match leaves no current item (index -1).
        if (index < 0 && !wanted.isEmpty()) {
            box->addItem(wanted, wanted);
            index = box->count() - 1;
        }
        box->setCurrentIndex(index);
        break;
    }
    }
}

QString UpdateForm::screenValue(const Binding &b)
{
    switch (b.kind) {
    // The entry's text as typed; readScreen parses it through the picture.
    case Kind::Entry: return static_cast<PictureEntry *>(b.control.data())->text();
    case Kind::Check:
        return static_cast<QCheckBox *>(b.control.data())->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
    case Kind::Text: return static_cast<QPlainTextEdit *>(b.control.data())->toPlainText();
    case Kind::Combo: return comboValue(static_cast<QComboBox *>(b.control.data()));
    }
    return QString();
}

QCheckBox *UpdateForm::bindCheck(QCheckBox *box, int field)
{
    box->setParent(this);
    m_bindings << Binding{box, field, Kind::Check, nullptr, std::nullopt};
    return box;
}

void UpdateForm::addHistoryField(QWidget *control, int field)
{
    m_hasHistory = true;
    // Ctrl+' acts only while this control has focus.
    auto *key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Apostrophe), control);
    key->setContext(Qt::WidgetShortcut);
    QPointer<QWidget> target(control);
    connect(key, &QShortcut::activated, this, [this, target, field] {
        // The history is read when the key is pressed, so it gives what the latest save() put
        // there.
        const QString value = fieldText(history(procedureName(), m_record.def()), field);
        // Entries take the value through changeStoredValue; other kinds go through showValue via
        // their binding.
        if (auto *entry = qobject_cast<PictureEntry *>(target.data())) {
            entry->changeStoredValue(value);
            return;
        }
        for (const Binding &b : std::as_const(m_bindings))
            if (b.control == target)
                showValue(b, value);
    });
}

void UpdateForm::setOkButton(QAbstractButton *button)
{
    m_okButton = button;
    connect(button, &QAbstractButton::clicked, this, [this] { accept(); });
}

void UpdateForm::setCancelButton(QAbstractButton *button)
{
    m_cancelButton = button;
    connect(button, &QAbstractButton::clicked, this, [this] { requestClose(); });
}

QHBoxLayout *UpdateForm::addStandardButtons(const QString &okTip, const QString &cancelTip)
{
    QPushButton *ok = makeButton(QStringLiteral("OK"), okTip, this);
    QPushButton *cancel = makeButton(QStringLiteral("Cancel"), cancelTip, this);
    QPushButton *help = makeHelpButton(this);
    ok->setDefault(true);
    setOkButton(ok);
    setCancelButton(cancel);
    connect(help, &QPushButton::clicked, this, &ProcedureWindow::showHelp);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    return row;
}

QHBoxLayout *UpdateForm::addOkCancelButtons()
{
    QPushButton *ok = makeButton(QStringLiteral("&OK"), QString(), this);
    QPushButton *cancel = makeButton(QStringLiteral("&Cancel"), QString(), this);
    ok->setDefault(true);
    setOkButton(ok);
    setCancelButton(cancel);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

QWidget *UpdateForm::controlOf(int field) const
{
    // The first binding of `field`; null when the field is unbound.
    for (const Binding &b : m_bindings)
        if (b.field == field)
            return b.control;
    return nullptr;
}

void UpdateForm::showRecord()
{
    for (Binding &b : m_bindings)
        if (b.control) {
            showValue(b, fieldText(m_record, b.field));
            // `shown` records what the control ended up displaying (a trimmed or added list item,
            // a check as Y/N), not the field text. Later reads therefore compare like with like.
            b.shown = screenValue(b);
        }
}

bool UpdateForm::readScreen(Record &into, bool report) const
{
    for (const Binding &b : m_bindings) {
        if (!b.control)
            continue;
        // A control still showing what showRecord put there is skipped, so a control's own
        // formatting is not taken for an edit. Checks are always read.
        if (b.kind != Kind::Check && b.shown && screenValue(b) == *b.shown)
            continue; // as shown: untouched
        if (b.kind == Kind::Combo || b.kind == Kind::Text) {
            const QString value = screenValue(b);
            // Compared clipped, as stored: trailing spaces typed are no change.
            if (report || value.trimmed() != fieldText(into, b.field).trimmed())
                setFieldText(into, b.field, value);
            continue;
        }
        if (b.kind == Kind::Check) {
            const bool checked = static_cast<QCheckBox *>(b.control.data())->isChecked();
            if (report || checked != (into.text(b.field) == u"Y"))
                into.setText(b.field, checked ? u"Y" : u"N");
            continue;
        }
        auto *entry = static_cast<PictureEntry *>(b.control.data());
        QString why;
        // On failure `why` holds the reason and `stored` is empty.
        std::optional<QString> stored = EntryPicture::parse(entry->picture(), entry->text(), &why);
        // A string field that refuses the text is not treated as invalid. Any other type that
        // refuses the parsed value fails with the fit message.
        if (stored && !into.setText(b.field, *stored) && into.def()->fields.at(b.field).type != FieldType::String) {
            stored.reset();
            why = QStringLiteral("The value does not fit the field.");
        }
        if (!stored) {
            // Reporting stops at the first bad entry: its field is named by the prompt's text or
            // the field's qualified name, the message is raised and focus goes to the entry.
            // Without reporting, the result is just false.
            if (report) {
                ErrorContext ctx;
                ctx.file = m_file->fileNameText();
                ctx.field = b.prompt ? accessibleText(b.prompt->text()) : into.def()->qualifiedName(b.field);
                ctx.message = why;
                messages().throwMessage(Msg::FieldNotValid, ctx);
                entry->setFocus();
            }
            return false;
        }
        if (report)
            entry->updateFromScreen();
    }
    return true;
}

bool UpdateForm::takeScreen()
{
    // Into the record only whole: an entry that does not fit leaves the
    // record as it was.
    Record screen = m_record;
    // Read into a copy: a failure leaves m_record unchanged.
    if (!readScreen(screen, true))
        return false;
    m_record = screen;
    // The record now holds what the controls show: a control changed from
    // here on (back to what it first showed, too) is a change again.
    for (Binding &b : m_bindings)
        if (b.control)
            b.shown = screenValue(b);
    return true;
}

bool UpdateForm::hasChanges() const
{
    Record screen = m_record;
    // An entry that cannot be parsed counts as a change, so closing asks to save rather than
    // dropping what was typed.
    return !readScreen(screen, false) || !screen.sameValues(m_original);
}

bool UpdateForm::requireField(int field, const QString &title, const QString &text)
{
    if (!m_record.isBlank(field))
        return true;
    // The user is told, and focus goes to the field's control when it has one.
    tell(title, text);
    if (QWidget *c = controlOf(field))
        c->setFocus();
    return false;
}

void UpdateForm::focusFirst()
{
    // Focus goes to the first enabled bound control, in binding order.
    for (const Binding &b : std::as_const(m_bindings))
        if (b.control && b.control->isEnabled()) {
            b.control->setFocus();
            return;
        }
}

UpdateForm::Outcome UpdateForm::save()
{
    // The screen is taken first so validateRecord sees what was typed. A failed take has already
    // been reported.
    if (!takeScreen() || !validateRecord())
        return Outcome::Refused;
    // The history keeps what OK was given, whether or not the write succeeds.
    histories()[procedureName()] = m_record;
    const Outcome outcome = write();
    // A refused write puts focus back on the first field.
    if (outcome == Outcome::Refused)
        focusFirst();
    if (outcome != Outcome::Written)
        return outcome;
    // After a write the saved values become the new baseline, so hasChanges is false again.
    // m_savedAny later turns a cancel into a completed response.
    m_original = m_record;
    m_savedAny = true;
    setHandBack(m_record);
    return outcome;
}

UpdateForm::Outcome UpdateForm::write()
{
    if (request() == RequestInsert) {
        // An insert is retried only while the file is locked. Any other failure is reported once
        // and refused.
        const StoreError e = retryWhileLocked(this, busyFileStatus(m_file->fileNameText()), [this] {
            return m_file->tryInsert(m_record) == StoreCode::Ok ? StoreError() : m_file->lastError();
        });
        if (!e.ok())
            m_file->report(m_file->writeMessage(e, Msg::InsertFailed), e);
        return e.ok() ? Outcome::Written : Outcome::Refused;
    }
    return writeWithRetry(
        [this]() -> StoreError {
            // With a relations object, updates and deletes go through it instead of the file.
            if (m_relations)
                return m_relations->tryUpdate(m_record);
            return m_file->tryUpdate(m_record) == StoreCode::Ok ? StoreError() : m_file->lastError();
        },
        Msg::UpdateFailed);
}

bool UpdateForm::deleteRecord()
{
    const Outcome outcome = writeWithRetry(
        [this]() -> StoreError {
            if (m_relations)
                return m_relations->tryDelete(m_record);
            return m_file->tryDelete(m_record) == StoreCode::Ok ? StoreError() : m_file->lastError();
        },
        Msg::DeleteFailed);
    return outcome == Outcome::Written;
}

UpdateForm::Outcome UpdateForm::writeWithRetry(const std::function<StoreError()> &attempt, int failMessage)
{
    // Repeats while the user answers Yes to a failure message that is the plain `failMessage`.
    for (;;) {
        StoreError e = retryWhileLocked(this, busyFileStatus(m_file->fileNameText()), attempt);
        if (e.ok())
            return Outcome::Written;
        // A row changed by another station during an update: its stored version is fetched. When
        // the fetch works, that path's outcome is final.
        if (e.code == StoreCode::RecordChanged && failMessage == Msg::UpdateFailed) {
            StoreError readError;
            const Outcome outcome = takeOtherVersion(e, &readError);
            if (readError.ok())
                return outcome;
            e = readError; // the fetch's own failure, which offers to try again
        }
        // A change refused by a unique key "was not updated"; a failure of
        // its own offers to try again.
        const int message = e.code == StoreCode::DuplicateKey && failMessage == Msg::UpdateFailed
                                ? int(Msg::RecordNotUpdated)
                                : m_file->writeMessage(e, failMessage);
        // For example, a duplicate key on update gives RecordNotUpdated, which never retries. So
        // does any other message writeMessage picks instead of `failMessage`.
        if (m_file->report(message, e) != MessageAnswer::Yes || message != failMessage)
            return Outcome::Refused;
    }
}

UpdateForm::Outcome UpdateForm::takeOtherVersion(const StoreError &refusal, StoreError *readError)
{
    Record theirs(m_record.def());
    const StoreError read = retryWhileLocked(this, busyFileStatus(m_file->fileNameText()), [&]() -> StoreError {
        return m_file->table().fetchRow(m_record.rowId(), theirs);
    });
    // When the row is gone, Yes gives Abandoned and the form closes; any other answer keeps the
    // form open.
    if (read.code == StoreCode::RecordNotAvailable) {
        // Gone: there is nothing to write over. The form stays as the user
        // left it unless they close it; OK asks again rather than adding.
        return m_file->report(Msg::DeletedByAnotherStation, refusal) == MessageAnswer::Yes ? Outcome::Abandoned
                                                                                           : Outcome::Refused;
    }
    if (!read.ok()) {
        *readError = read;
        return Outcome::Refused;
    }
    // The stored version becomes the one this form read, so the next OK
    // writes over it; what the user typed is in the history, where save()
    // put it, for Ctrl+' to give back.
    m_record = theirs;
    m_original = theirs;
    // When the form has a history field, the message used says the changed record is shown, since
    // Ctrl+' can restore the typed values.
    m_file->report(m_hasHistory ? Msg::ChangedRecordShown : Msg::ChangedByAnotherStation, refusal);
    showRecord();
    // Refused: the user sees the other station's values and must press OK again to write over
    // them.
    return Outcome::Refused;
}

bool UpdateForm::accept()
{
    // A closed form ignores OK.
    if (isClosed())
        return false;
    switch (save()) {
    case Outcome::Written: break;
    case Outcome::Refused: return false;
    // A form already closed by an abandoned save reports Completed only if an earlier save
    // succeeded, such as a previous record in an adding run.
    case Outcome::Abandoned: finish(m_savedAny ? ResponseCompleted : ResponseCancelled); return false;
    }
    // After an insert the user may be asked to add another. Yes keeps the form open on a freshly
    // primed record.
    if (request() == RequestInsert && m_askRecordAdded) {
        ErrorContext ctx;
        ctx.file = m_file->fileNameText();
        if (messages().throwMessage(Msg::RecordAdded, ctx) == MessageAnswer::Yes) {
            m_record = m_file->newRecord();
            primeFields(m_record);
            // The new primed record is the baseline, so leaving it untouched is not a change.
            m_original = m_record;
            showRecord();
            // The next record starts on the first tab, at its first field.
            for (QTabWidget *tabs : findChildren<QTabWidget *>())
                tabs->setCurrentIndex(0);
            focusFirst();
            return true;
        }
    }
    finish(ResponseCompleted);
    return true;
}

int UpdateForm::init()
{
    // An insert request on a form set to refuse inserts fails before the file is opened.
    if (m_insertRefused && request() == RequestInsert) {
        ErrorContext ctx;
        ctx.file = m_file->fileNameText();
        messages().throwMessage(Msg::InvalidRequest, ctx);
        return OutcomeFatal;
    }
    // The response stays Cancelled until something is saved.
    setResponse(ResponseCancelled);
    // On failure the file object has already told the user.
    if ((m_relations ? m_relations->open() : m_file->open()) != StoreCode::Ok)
        return OutcomeFatal; // the file object has said why
    m_fileOpen = true;
    const QString name = m_recordName.isEmpty() ? m_file->fileNameText() : m_recordName;
    ErrorContext ctx;
    ctx.file = m_file->fileNameText();
    switch (request()) {
    case RequestDelete:
        // A delete asks for confirmation and deletes without showing the form. It closes the file
        // itself and returns Handled.
        if (messages().throwMessage(Msg::ConfirmDelete, ctx) == MessageAnswer::Yes && deleteRecord()) {
            setResponse(ResponseCompleted);
            setHandBack(m_record);
        }
        closeFile();
        return OutcomeHandled;
    case RequestInsert:
        primeFields(m_record);
        // The record name is m_recordName or else the file name: "Parts" gives "Adding a Parts
        // Record".
        setWindowTitle(m_addingTitle.isEmpty() ? QStringLiteral("Adding a %1 Record").arg(name) : m_addingTitle);
        break;
    case RequestChange:
        setWindowTitle(m_changingTitle.isEmpty() ? QStringLiteral("Changing a %1 Record").arg(name) : m_changingTitle);
        break;
    default:
        // Any other request is invalid: the file is closed and init fails.
        messages().throwMessage(Msg::InvalidRequest, ctx);
        closeFile();
        return OutcomeFatal;
    }
    showRecord();
    // The baseline is taken after priming and showing, so primed values are not changes.
    m_original = m_record;
    focusFirst();
    return OutcomeProceed;
}

void UpdateForm::showEvent(QShowEvent *event)
{
    ProcedureWindow::showEvent(event);
    // The focus set while the form was hidden is lost when its subwindow
    // takes it in: the first field gets it once the form is on screen.
    if (!m_shown) {
        // Only the first show moves focus; later shows keep it where the user left it.
        m_shown = true;
        // Queued, so it runs after the subwindow has taken focus in.
        QMetaObject::invokeMethod(
            this, [this] { focusFirst(); }, Qt::QueuedConnection);
    }
}

bool UpdateForm::queryClose(CloseReason reason)
{
    // A Finish close skips the question; accept() and an abandoned save have already settled the
    // response.
    if (reason == CloseReason::Finish)
        return true;
    if (hasChanges()) {
        ErrorContext ctx;
        ctx.file = m_file->fileNameText();
        const MessageAnswer answer = messages().throwMessage(Msg::SaveRecord, ctx);
        if (answer == MessageAnswer::Yes) {
            // Written and Abandoned both let the close go on.
            if (save() == Outcome::Refused)
                return false; // Abandoned: the record is gone, and the user chose to close
        } else if (answer != MessageAnswer::No) {
            // Any answer other than Yes or No, such as Cancel, keeps the form open.
            return false;
        }
    }
    // A form that saved at least once reports Completed even when this close saved nothing.
    setResponse(m_savedAny ? ResponseCompleted : ResponseCancelled);
    return true;
}

int UpdateForm::shutdown()
{
    closeFile();
    return OutcomeProceed;
}

void UpdateForm::closeFile()
{
    // After a delete request init() has already closed the file, so shutdown() calling again does
    // nothing.
    if (!m_fileOpen)
        return;
    m_fileOpen = false;
    if (m_relations)
        m_relations->close();
    else
        m_file->close();
}
