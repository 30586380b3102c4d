// What the product form does beyond showing and saving its fields: the
// lookups on entry, the date keys and calendar buttons, the file pickers,
// the product image and the form's opening and closing.
#include "productform.h"

#include "appkit/procedures.h"
#include "dictionary/dictionary.h"
#include "framework/dialogservice.h"
#include "framework/entrypicture.h"
#include "framework/kitcalls.h"
#include "framework/pictureentry.h"
#include "framework/shell.h"
#include "kits/calendarkit.h"
#include "lookupbrowses.h"
#include "runtime/daynumber.h"
#include "runtime/messageservice.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

void registerProductForm()
{
    registerRecordProcedure(QStringLiteral("UpdateProducts"),
                            [](int request, const Record &record) { return new ProductFormWindow(request, record); });
}

namespace {

// The files the lookups read, besides Products (the form's own).
FileAccess *const *lookupFiles[] = {&CurrencyAccess, &LookupAccess, &PathsAccess, &VendorsAccess};

// A file dialog's filter from the "Name|*.EXT|Name|*.EXT" form: each pattern
// also in lower case, since names on this system's disks are case-sensitive.
QString dialogFilters(const QString &pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        if (patterns.toLower() != patterns)
            patterns += QLatin1Char(' ') + patterns.toLower();
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

struct Picker
{
    int field;
    const char *title;
    const char *filter;
};

const Picker pickers[] = {
    {PRO::PictureFile, "Select Product Image File",
     "GIF Images|*.GIF|JPEG|*.JPG|BMP Images|*.BMP|Zsoft Paintbrush|*.PCX|Windows Meta File|*.WMF"},
    {PRO::LLink, "Choose File To Open", "HTML Files|*.HTML|HTM Files|*.HTM"},
    {PRO::ILink, "Choose File To Open", "HTML Files|*.HTML|HTM Files|*.HTM"},
    {PRO::PDFLink, "Choose File To Open", "PDF Files|*.PDF|ALL Files|*.*|TXT Files|*.TXT|DOC Files|*.DOC"},
    {PRO::FLink, "Choose File To Open", "ZIP Files|*.ZIP|.EXE Files|*.EXE|ALL Files|*.*"},
    {PRO::FLocalLink, "Choose File To Open", "Zip Files|*.ZIP|.EXE Files|*.EXE|ALL Files|*.*"},
    {PRO::OLink, "Choose File To Open", "HTML Files|*.HTML|HTM Files|*.HTM"},
};

int calendarOption() { return Glo_calendaroption.toInt(); }

} // namespace

int ProductFormWindow::init()
{
    const int outcome = UpdateForm::init();
    if (outcome != OutcomeProceed)
        return outcome;
    for (FileAccess *const *file : lookupFiles)
        if ((*file)->open() != 0) {
            for (FileAccess *const *opened : lookupFiles) {
                if (opened == file)
                    break;
                (*opened)->close();
            }
            UpdateForm::shutdown();
            return OutcomeFatal; // the file object has said why
        }
    m_filesOpen = true;
    refreshSummary();
    if (request() == RequestChange)
        showImage();
    return OutcomeProceed;
}

int ProductFormWindow::shutdown()
{
    if (m_filesOpen) {
        m_filesOpen = false;
        for (FileAccess *const *file : lookupFiles)
            (*file)->close();
    }
    return UpdateForm::shutdown();
}

bool ProductFormWindow::validateRecord()
{
    // Every product list is in description order, which leaves blank
    // descriptions out: such a record would never show.
    return requireField(PRO::Description, QStringLiteral("Blank Description"),
                        QStringLiteral("Please type a description or product name.|"
                                       "A blank description would be saved but never listed."));
}

void ProductFormWindow::primeFields(Record &record)
{
    // A copied record keeps its own date.
    if (record.isBlank(PRO::Date1))
        record.setText(PRO::Date1, QString::number(DayNumber::today()));
}

void ProductFormWindow::showImage()
{
    // The image is shown as the form opens; choosing another file shows it
    // the next time the record is opened.
    const QString name = record().text(PRO::PictureFile).trimmed();
    if (name.isEmpty())
        return;
    const QPixmap picture(dataPath() + name);
    if (picture.isNull())
        return;
    m_image->setPixmap(picture.scaled(m_image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool ProductFormWindow::eventFilter(QObject *watched, QEvent *event)
{
    auto *entry = qobject_cast<PictureEntry *>(watched);
    if (entry && event->type() == QEvent::FocusIn && m_lookups.contains(entry)) {
        // Only a move into the entry looks up; the focus coming back with the
        // window (after a pick list, or from another window) does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (!m_lookupBusy && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isOpened()
            && !callee())
            QTimer::singleShot(0, this, [this, guarded = QPointer<PictureEntry>(entry)] {
                if (guarded && guarded->hasFocus())
                    lookUp(guarded);
            });
    }
    return UpdateForm::eventFilter(watched, event);
}

ProcedureWindow *ProductFormWindow::lookupWindow(int number, const Record &key)
{
    QString name;
    switch (number) {
    case 1: name = QStringLiteral("SelectVendorsMFG"); break;
    case 3: name = QStringLiteral("SelectVendorsPTB"); break;
    case 2: return BrowseCurrency(RequestSelect);
    case 8: return BrowsePCategory(RequestSelect);
    default: return BrowseLkupFileDL(RequestSelect);
    }
    ProcedureWindow *w = openRecordProcedure(name, RequestSelect, key);
    if (!w)
        return nullptr;
    w->setRequest(RequestSelect);
    return w;
}

void ProductFormWindow::lookUp(PictureEntry *entry)
{
    if (m_lookupBusy || callee() || isClosed())
        return;
    const Lookup l = m_lookups.value(entry);
    if (!entry->updateFromScreen())
        return;
    // The key field may be narrower than the entry (a vendor's name is 35
    // characters, the manufacturer 40): the key is what fits.
    Record key(l.file->def());
    key.setText(l.keyField, entry->storedValue().left(l.file->def()->fields.at(l.keyField).size));
    Record found(l.file->def());
    if (!key.isBlank(l.keyField) && l.file->tryFetch(l.key, key, found) == 0)
        return;
    ProcedureWindow *w = lookupWindow(l.number, key);
    if (!w)
        return;
    m_lookupBusy = true;
    const QPointer<PictureEntry> target(entry);
    const int keyField = l.keyField;
    const bool called = call(w, [this, target, keyField](const WindowResult &result) {
        m_lookupBusy = false;
        if (result.response == ResponseCompleted && target)
            target->changeStoredValue(result.record.text(keyField));
    });
    if (!called && !callee())
        QTimer::singleShot(0, this, [this] { m_lookupBusy = false; });
}

void ProductFormWindow::pickDate(int field)
{
    PictureEntry *entry = entryOf(field);
    // An unreadable typed date starts the calendar at today.
    const int start = entry->updateFromScreen() ? entry->storedValue().toInt() : DayNumber::today();
    Glo_calendarresult = GCAL(start, QStringLiteral("Calendar"), 3, calendarOption(), this);
    if (!Glo_calendarresult.trimmed().isEmpty())
        entry->changeStoredValue(QString::number(Glo_calendarresult.trimmed().toInt()));
}

void ProductFormWindow::pickFile(int field)
{
    for (const Picker &p : pickers) {
        if (p.field != field)
            continue;
        PictureEntry *entry = entryOf(field);
        // The dialog opens in the data-path folder; the program's current
        // folder is left as it is.
        FileRequest request;
        request.mode = FileRequest::OpenFile;
        request.title = QString::fromLatin1(p.title);
        request.start = dataPath();
        request.filters = dialogFilters(QString::fromLatin1(p.filter));
        request.asker = this;
        const QString chosen = dialogs().file(request);
        if (!chosen.isEmpty())
            entry->changeStoredValue(chosen);
        // Images are looked for in the data-path folder: only the name is kept.
        if (field == PRO::PictureFile) {
            const QString name = FileNamePart(entry->text());
            if (name != entry->text())
                entry->changeStoredValue(name);
        }
        return;
    }
}
