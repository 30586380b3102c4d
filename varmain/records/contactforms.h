#pragma once

#include "framework/updateform.h"

class PictureEntry;
class QCheckBox;
class QComboBox;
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
struct ContactFormKind;

class ContactFormWindow : public UpdateForm
{
    Q_OBJECT
public:
    ContactFormWindow(const ContactFormKind &kind, int request, const Record &record);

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

protected:
    int init() override;
    int shutdown() override;
    void primeFields(Record &record) override;
    bool validateRecord() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lookupCategory();
    void pickFile(int field);
    void shutdownLookup();
    // The text on screen of a bound entry or text box.
    QString fieldOnScreen(int field) const;

    const ContactFormKind &m_kind;
    QTabWidget *m_sheet;
    PictureEntry *m_category = nullptr;
    QComboBox *m_state = nullptr, *m_phoneType = nullptr, *m_phoneType2 = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QPushButton *m_calendar = nullptr, *m_openLocal = nullptr, *m_pickLocal = nullptr,
                *m_pickInternet = nullptr;
    bool m_lookupArmed = true;
    bool m_lookupOpen = false;
    bool m_lookupFileOpen = false;
};

// Registers the four forms with the record procedures (procedures.h). Call
// once before the frame opens.
void registerContactForms();

// The customer form's states procedure, which this program does not have:
// tells the user "The Procedure SelectStates has not been defined." and
// returns ResponseCancelled.
int SelectStates();
