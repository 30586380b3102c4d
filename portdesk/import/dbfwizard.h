#pragma once

// The dBase import wizards of Products, Vendors and Customers: the import
// wizard window (asciiwizard.h) reading a dBase III or IV table and its memo
// file. First reads the table's structure and lists its field names, naming
// those whose values cannot be read (DBase::isUnreadable), which are never
// linked; the record browser's two buttons then step forward and back
// through the records, showing each field's text by its type. Linking,
// override texts, duplicate handling and the run are the comma-separated
// wizards'; the options live in "DORVA.INI" [IMPORTER2], and only "OEM to
// ANSI" carries over from one opening to the next.

#include "asciiwizard.h"
#include "dbfsource.h"

class DBaseImportWizard : public AsciiImportWizard
{
    Q_OBJECT
public:
    explicit DBaseImportWizard(ImportTarget target);
    ~DBaseImportWizard() override;

    // The record the source list shows: 0 while it lists the field names.
    qint64 shownRecord() const { return m_record; }
    // The table read by First has a memo field.
    bool hasMemo() const { return m_memo; }

    void chooseFile() override;
    void readFirst() override;
    // Shows the next (previous) record that is not deleted; beeps and moves
    // the focus to First when there is none, or before First.
    void readNext() override;
    void readPrevious();

protected:
    void enableControls() override;
    // Reads the table's structure again: a table that cannot be read closes
    // the wizard; a memo file that is missing is reported and the run goes on.
    bool prepareRun() override;

private:
    void browse(int step);
    // The message for a table `source` could not open: "File Not Found!",
    // or why a table left part-way by its replacement is not read.
    void notOpened(const DBaseSource &source, const DBase::Failure &failure);
    // A table whose code page cannot be read: `why` names it and what it declares.
    void codePageNotRead(const QString &why);

    DBaseSource m_source;
    qint64 m_record = 0;
    bool m_memo = false;
    QPushButton *m_previous = nullptr;
};

// The procedures the frame starts from the Import menu and toolbar.
ProcedureWindow *ImportDBaseProducts();
ProcedureWindow *ImportDBaseVendors();
ProcedureWindow *ImportDBaseCustomers();
