#pragma once

#include "framework/browsewindow.h"
#include "framework/updateform.h"
#include "framework/valuelabel.h"

#include <QString>

class PictureEntry;
class QLabel;
class QPushButton;
class QTabWidget;

// What tells the three lists of the Lookup file apart: each keeps one field
// of the shared record, read in the order of its own key (which leaves blank
// values out, so each browse sees only its own list).
struct LookupMember
{
    QString browse;      // procedure and INI section of the browse
    QString title;       // the browse's caption
    QString format;      // list format
    int field;           // LOO:CATEGORY, LOO:PCATEGORY or LOO:DESCFILE
    int key;             // its key
    bool copyButtonLast; // "C&opy" after Help and Close (product categories)
    QString selectTip, newTip, modifyTip, deleteTip;
    bool blankCategoryOnCopy;      // a copy with edit blanks LOO:CATEGORY
    QString form;                  // procedure and INI section of the form
    QString formTitle;             // the form's title before a request replaces it
    QString prompt;                // the entry's prompt
    QString blankTitle, blankText; // why a blank entry is refused
};

// Registers the help pages of these windows (once; every window does it).
void initRecordsHelp();

const LookupMember &categoryMember();
const LookupMember &productCategoryMember();
const LookupMember &descFileMember();

// The browse of one Lookup list: a pick list with RequestSelect.
class LookupBrowseWindow : public BrowseWindow
{
    Q_OBJECT
public:
    LookupBrowseWindow(const LookupMember &member, int request);

    QPushButton *selectButton() const { return m_select; }
    QPushButton *newButton() const { return m_new; }
    QPushButton *modifyButton() const { return m_modify; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *closeButton() const { return m_close; }

private:
    const LookupMember &m_member;
    QPushButton *m_select, *m_new, *m_modify, *m_delete, *m_copy, *m_help, *m_close;
};

// The currency browse: two sort tabs, each with a narrowing locator.
class CurrencyBrowseWindow : public BrowseWindow
{
    Q_OBJECT
public:
    explicit CurrencyBrowseWindow(int request);

    QTabWidget *sheet() const { return m_sheet; }
    // The locator strings of the "ISO 4217 Currency Code" and "Currency" tabs.
    QLabel *codeLocator() const { return m_codeLocator; }
    QLabel *nameLocator() const { return m_nameLocator; }
    QPushButton *selectButton() const { return m_select; }
    QPushButton *insertButton() const { return m_insert; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *helpButton() const { return m_help; }

private:
    QTabWidget *m_sheet;
    ValueLabel *m_codeLocator, *m_nameLocator;
    QPushButton *m_select, *m_insert, *m_change, *m_delete, *m_close, *m_help;
};

// The update form of one Lookup list: one entry on the list's field.
class LookupFormWindow : public UpdateForm
{
    Q_OBJECT
public:
    LookupFormWindow(const LookupMember &member, int request, const Record &record);

    PictureEntry *entry() const { return m_entry; }

protected:
    bool validateRecord() override;

private:
    const LookupMember &m_member;
    PictureEntry *m_entry;
};

// The update form of the currency file: code and name on the tab "General".
class CurrencyFormWindow : public UpdateForm
{
    Q_OBJECT
public:
    CurrencyFormWindow(int request, const Record &record);

    PictureEntry *codeEntry() const { return m_code; }
    PictureEntry *nameEntry() const { return m_name; }

protected:
    bool validateRecord() override;

private:
    PictureEntry *m_code, *m_name;
};
