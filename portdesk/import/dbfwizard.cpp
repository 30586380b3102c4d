#include "dbfwizard.h"

#include "appkit/procedures.h"
#include "framework/dialogservice.h"
#include "framework/drawnicons.h"
#include "framework/windowcontrols.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

DBaseImportWizard::DBaseImportWizard(ImportTarget target)
    : AsciiImportWizard(target, ImportSourceKind::DBase)
{
    // What only a comma-separated file has: the viewer, quotation marks,
    // date formats and a header record.
    for (QWidget *w :
         {static_cast<QWidget *>(m_viewButton), static_cast<QWidget *>(m_quotes), static_cast<QWidget *>(m_dateFormat),
          static_cast<QWidget *>(m_dateLabel), static_cast<QWidget *>(m_skip)})
        w->hide();
    m_fileLabel->setText(QStringLiteral("DBASE-type file to import:"));
    m_maxLabel->setText(QStringLiteral("Maximum records to import: "));
    m_max->setValidator(new QIntValidator(0, 999999, m_max));
    m_max->setMaxLength(6);

    // The record browser: back and forward, shown once First has read the table.
    m_next->setText(QString());
    m_next->setIcon(drawnIcon(u"FORWARD.ICO"));
    m_previous = makeButton(QString(), QStringLiteral("Read Previous record"));
    m_previous->setIcon(drawnIcon(u"BACK.ICO"));
    for (QBoxLayout *row : findChildren<QBoxLayout *>()) {
        const int at = row->indexOf(m_next);
        if (at >= 0) {
            row->insertWidget(at, m_previous);
            break;
        }
    }
    connect(m_previous, &QPushButton::clicked, this, &DBaseImportWizard::readPrevious);
}

DBaseImportWizard::~DBaseImportWizard() = default;

void DBaseImportWizard::enableControls()
{
    AsciiImportWizard::enableControls();
    m_next->setVisible(m_loaded);
    m_previous->setVisible(m_loaded);
}

void DBaseImportWizard::chooseFile()
{
    FileRequest r;
    r.mode = FileRequest::OpenFile;
    r.title = QStringLiteral("Choose a dBASE type File");
    const QString current = clipped(m_fileEntry->text());
    r.start = current.isEmpty() ? dataPath() : current;
    r.filters = QStringLiteral("dBASE   *.DBF (*.DBF *.dbf);;All Files (*)");
    r.asker = this;
    const QString chosen = dialogs().file(r);
    if (!chosen.isEmpty())
        m_fileEntry->setText(chosen);
}

void DBaseImportWizard::notOpened(const DBaseSource &source, const DBase::Failure &failure)
{
    if (source.refused()) {
        showMessage(QString(), failure.message, MessageIcon::Exclamation, this);
        return;
    }
    MessageRequest r;
    r.title = QStringLiteral("File Not Found!");
    r.text = QStringLiteral("This dBASE III File has not been found in thedirectory specified!");
    r.icon = MessageIcon::Exclamation;
    r.buttons = int(MessageAnswer::Cancel);
    r.defaultButton = MessageAnswer::Cancel;
    r.asker = this;
    messages().message(r);
}

void DBaseImportWizard::codePageNotRead(const QString &why)
{
    showMessage(QStringLiteral("Code Page Not Known"),
                why
                    + QStringLiteral("|Nothing has been read from it. Save the table again in another code page "
                                     "(UTF-8, or a Windows or DOS code page) to import it."),
                MessageIcon::Exclamation, this);
}

void DBaseImportWizard::readFirst()
{
    const QString path = clipped(m_fileEntry->text());
    if (path.isEmpty()) {
        QApplication::beep();
        m_chooseButton->setFocus();
        return;
    }
    const DBase::Result<> r = m_source.open(path);
    if (r.kind == DBase::Error::NotOpen) {
        notOpened(m_source, r);
        m_chooseButton->setFocus();
        return;
    }
    if (r.kind == DBase::Error::Empty)
        return; // an empty file: nothing to read
    if (r.kind == DBase::Error::CodePage) {
        codePageNotRead(r.message);
        m_chooseButton->setFocus();
        return;
    }
    if (!r.ok()) {
        // A header no table has: said, and nothing read past it.
        showMessage(QStringLiteral("Not a dBASE File"),
                    QStringLiteral("%1 cannot be read as a dBASE table.|%2").arg(path, r.message),
                    MessageIcon::Exclamation, this);
        m_chooseButton->setFocus();
        return;
    }
    // The memos count when the table's text is judged, as they do in the run
    // (a memo file that cannot be read is said at Start).
    if (m_source.hasMemo())
        (void)m_source.openMemo();
    m_source.setCodePage(m_oem->isChecked() ? CodePage::Set::Oem : CodePage::Set::Ansi);
    m_columns = m_source.fieldNames();
    m_record = 0;
    m_memo = m_source.hasMemo();
    // Fields whose values cannot be read are never linked.
    m_unlinkable.clear();
    QStringList unread;
    const QList<DBase::Field> &fields = m_source.reader().fields();
    for (int i = 0; i < fields.size(); ++i) {
        if (DBase::isUnreadable(fields.at(i))) {
            m_unlinkable << i + 1;
            unread << QStringLiteral("%1 (type %2, %3)")
                          .arg(m_columns.at(i), QChar(fields.at(i).type), DBase::unreadableTypeName(fields.at(i)));
        }
    }
    m_loaded = true;
    refreshSource();
    enableControls();
    // A table that declares two pages is read in one of them: said at once.
    if (const QString notice = m_source.codePageNotice(); !notice.isEmpty())
        showMessage(QStringLiteral("Code Page"), notice, MessageIcon::Information, this);
    // So are the fields whose values cannot be read.
    if (!unread.isEmpty())
        showMessage(QStringLiteral("Fields Not Imported"),
                    (unread.size() == 1 ? QStringLiteral("%1 has a field whose values cannot be read: %2.|Its values "
                                                         "are not imported: the field cannot be linked.")
                                        : QStringLiteral("%1 has fields whose values cannot be read: %2.|Their "
                                                         "values are not imported: these fields cannot be linked."))
                        .arg(QFileInfo(path).fileName(), unread.join(QStringLiteral(", "))),
                    MessageIcon::Information, this);
}

void DBaseImportWizard::readNext() { browse(1); }

void DBaseImportWizard::readPrevious() { browse(-1); }

void DBaseImportWizard::browse(int step)
{
    DBaseRecord rec;
    const qint64 from = m_record + step;
    const qint64 n = m_loaded && m_source.isOpen() && from >= 1 ? m_source.liveRecord(from, step, &rec) : 0;
    if (n == 0) {
        // Before First, past either end, or a table gone short: the record shown stays.
        QApplication::beep();
        m_first->setFocus();
        return;
    }
    m_source.setCodePage(m_oem->isChecked() ? CodePage::Set::Oem : CodePage::Set::Ansi);
    m_record = n;
    m_columns = m_source.shownTexts(rec);
    refreshSource();
}

bool DBaseImportWizard::prepareRun()
{
    // The run reads the table as it is now, whatever First showed.
    DBaseSource table;
    const DBase::Result<> r = table.open(QFileInfo(clipped(m_fileEntry->text())).absoluteFilePath());
    if (!r.ok()) {
        if (r.kind == DBase::Error::NotOpen)
            notOpened(table, r);
        else if (r.kind == DBase::Error::CodePage)
            codePageNotRead(r.message);
        else if (r.kind != DBase::Error::Empty)
            showMessage(QStringLiteral("Not a dBASE File"),
                        QStringLiteral("%1 cannot be read as a dBASE table.|%2").arg(table.tablePath(), r.message),
                        MessageIcon::Exclamation, this);
        finish(ResponseCancelled);
        return false;
    }
    if (const Result<> memo = table.hasMemo() ? table.openMemo() : Result<>(); !memo)
        showMessage(QStringLiteral("DBASE Memo File Not Found!"),
                    QStringLiteral("The Dbase memo file (ending in .%1) has not been found!")
                            .arg(QFileInfo(table.memoPath()).suffix().toUpper())
                        + (memo.code == StoreCode::FileNotFound ? QString() : u'|' + memo.detail),
                    MessageIcon::Exclamation, this);
    return true;
}

ProcedureWindow *ImportDBaseProducts() { return new DBaseImportWizard(ImportTarget::Products); }
ProcedureWindow *ImportDBaseVendors() { return new DBaseImportWizard(ImportTarget::Vendors); }
ProcedureWindow *ImportDBaseCustomers() { return new DBaseImportWizard(ImportTarget::Customers); }
