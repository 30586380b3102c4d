#pragma once

#include "framework/updateform.h"

class PictureEntry;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The vendor and customer forms:
//   UpdateVendors           the vendor browses' form
//   UpdateVendorsSelectMFG  the manufacturer pick list's form: a new vendor is a manufacturer
//   UpdateVendorsSelectPTB  the place-to-buy pick list's form: a new vendor is a place to buy
//   UpdateCustomers         the customer browses' form
// Each is registered by name (registerContactForms) and called with
// RequestInsert, RequestChange or RequestDelete and the browse's copy of the
// record (primed by the file for an insert); it hands back the record it
// saved. A new record also gets today's date (and the pick list's mark).
//
// When the category entry gains the focus from another control with a
// value that the category list does not hold, the category pick list opens;
// its choice replaces the value, a cancelled list leaves it as typed.

// What one of the three vendor forms is: its procedure, the mark a new
// vendor gets, and where the calendar button comes in the tab order.
struct VendorFormKind;

// The parts both forms share, built from the differences given as data.
class ContactFormWindow : public UpdateForm
{
    Q_OBJECT
public:
    QTabWidget *sheet() const { return m_sheet; }
    PictureEntry *entry(int field) const;
    QComboBox *stateList() const { return m_state; }
    QComboBox *phoneTypeList(int which) const { return which == 2 ? m_phoneType2 : m_phoneType; }
    QCheckBox *checkBox(int field) const;
    QPlainTextEdit *memo() const { return m_memo; }
    QPushButton *calendarButton() const { return m_calendar; }
    QPushButton *localLinkButton() const { return m_openLocal; }
    QPushButton *localPicker() const { return m_pickLocal; }
    QPushButton *internetPicker() const { return m_pickInternet; }

    // What tells the vendor and customer forms apart: their texts and
    // pictures, and the controls only the vendor forms have.
    struct Look
    {
        QString title, recordName, helpKeyword, icon;
        QString nameCaption, namePicture, firstNameTip, lastNameCaption, dateTip, primaryIdTip;
        QString address1Tip, address2Tip, zipPicture, phone2Tip, phoneType2Tip, accountCaption;
        QString okTip, cancelTip;
        // The vendor forms: the calendar button before the date, the
        // Place To Buy and MFG boxes, and the links as entries (the
        // customer form's links are text boxes).
        bool vendor;
        // Where the calendar button comes in the tab order: after the
        // primary ID rather than before the date.
        bool calendarAfterPrimaryId;
        // The customer form reaches the state list after the zip code.
        bool stateAfterZip;
        // The first of the international fields.
        int international;
    };

protected:
    ContactFormWindow(const QString &procedure, FileAccess *access, FileRelations *relations, int request,
                      const Record &record, const Look &look);

    PictureEntry *dateEntry() const { return m_date; }

    int init() override;
    int shutdown() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The parts of the form, in tab order.
    void buildNameRows(const Look &look);
    void buildDateRow(const Look &look);
    void buildAddressRows(const Look &look);
    void buildPhoneRows(const Look &look);
    void buildLinkRows(const Look &look);
    QPushButton *buildLink(int row, const QString &caption, int field, const QString &tip, bool asEntry);
    void buildInternationalTab(int firstField);
    void buildButtons(const Look &look);

    // Controls bound to a field, each taking the next place in the tab order.
    PictureEntry *addEntry(int field, const QString &picture, QLabel *label, const QString &tip, int chars);
    QComboBox *addList(int field, const QStringList &items, const QString &tip);
    QPlainTextEdit *addTextBox(int field, QLabel *label, const QString &tip, int lines);
    QCheckBox *addCheck(int field, const QString &caption, const QString &tip);
    QPushButton *addButton(const QString &caption, const QString &tip);
    // A prompt and its control in the General tab's grid.
    void place(int row, int col, QLabel *label, QWidget *control, int span = 1);

    void lookupCategory();
    void pickFile(int field);
    void shutdownLookup();
    // The text on screen of a bound entry or text box.
    QString fieldOnScreen(int field) const;

    QTabWidget *m_sheet;
    QGridLayout *m_grid = nullptr;
    QList<QWidget *> m_order; // the controls in tab order, while the form is built
    PictureEntry *m_category = nullptr;
    PictureEntry *m_date = nullptr;
    QComboBox *m_state = nullptr, *m_phoneType = nullptr, *m_phoneType2 = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QPushButton *m_calendar = nullptr, *m_openLocal = nullptr, *m_pickLocal = nullptr, *m_pickInternet = nullptr;
    bool m_lookupArmed = true;
    bool m_lookupOpen = false;
    bool m_lookupFileOpen = false;
};

// The vendor forms: the calendar steps the date, a new vendor may start
// marked, and a vendor needs a name, a primary ID or a contact's name.
class VendorFormWindow : public ContactFormWindow
{
    Q_OBJECT
public:
    VendorFormWindow(const VendorFormKind &kind, int request, const Record &record);

protected:
    void primeFields(Record &record) override;
    bool validateRecord() override;

private:
    const VendorFormKind &m_kind;
};

// The customer form: a new customer's names start dotted.
class CustomerFormWindow : public ContactFormWindow
{
    Q_OBJECT
public:
    CustomerFormWindow(int request, const Record &record);

protected:
    void primeFields(Record &record) override;
};

// Registers the four forms with the record procedures (procedures.h). Call
// once before the frame opens.
void registerContactForms();

// The customer form's states procedure, which this program does not have:
// tells the user "The Procedure SelectStates has not been defined." and
// returns ResponseCancelled.
int SelectStates();
