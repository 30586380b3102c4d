#pragma once

#include "framework/browsewindow.h"
#include "framework/valuelabel.h"

#include <QList>
#include <QString>

class FileAccess;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QueryBar;

namespace portdesk {

// One sort tab of a memo browse: its text (blank: the one untitled tab), its
// key and the field that the tab's narrowing locator matches.
struct MemoBrowseTab
{
    QString text;
    int key;
    int locatorField;
    int locatorWidth; // characters shown
};

// What tells the three memo browses apart; the rest is common to them.
struct MemoBrowseMember
{
    enum class DataFile { Products, Vendors, Customers };

    QString procedure;     // procedure name and INI section
    QString title;
    QString icon;          // window icon (drawn)
    QString help;          // help keyword
    DataFile file;
    QString queryClass;    // "Products", "Vendors", "Customers"
    const QString &(*queryFields)(); // the class's field-definition string
    QString format;        // list format: the link icon column first
    QList<int> fields;     // the columns' fields, then hidden fields
    int linkField;         // opened by the link button; its icon in the first column
    QString linkText, linkTip;
    QList<MemoBrowseTab> tabs; // in tab order; the first is the name order
    QString locatorPrompt; // the text before each locator
    QString memoTip;
    bool productDetails = false; // MFG, category, prices, currencies, date, extended
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0; // dialog units; 0: opening size
};

// A read-only browse of one data file with the highlighted record's memo:
// the list in the order of the selected tab (each tab with a narrowing
// locator), the query bar (querybar.h: Query, Reset, the filter toggle and
// the four navigation buttons, the mode kept as "QwFilterStatus" in the
// window's INI section), the link button that opens the highlighted
// record's link with the desktop's handler, Help and Close. Nothing in it
// inserts, changes or deletes a record.
class MemoBrowseWindow : public BrowseWindow
{
    Q_OBJECT
public:
    explicit MemoBrowseWindow(const MemoBrowseMember &member);

    const MemoBrowseMember &member() const { return m_member; }
    QTabWidget *sheet() const { return m_sheet; }
    // The locator string of tab `tab`.
    QLabel *locatorDisplay(int tab) const { return m_locators.value(tab); }
    QLabel *queryDescDisplay() const { return m_queryDesc; }
    QPlainTextEdit *memoBox() const { return m_memo; }
    // Display string of a product detail by its name ("MFG", "Product
    // Category", "Price", "Price 2", "Price 3", "CC", "CC 2", "CC 3", "Date",
    // "Extended"); null when none.
    ValueLabel *detail(const QString &name) const;

    QPushButton *linkButton() const { return m_link; }
    QPushButton *queryButton() const;
    QPushButton *resetButton() const;
    // 0 first, 1 previous, 2 next, 3 last.
    QToolButton *navigationButton(int i) const;
    QToolButton *filterToggle() const;
    QPushButton *helpButton() const { return m_help; }
    QPushButton *closeButton() const { return m_close; }

    const QString &queryText() const;
    bool filterMode() const;

protected:
    int init() override;
    int shutdown() override;

private:
    QWidget *buildProductDetails();
    void showRecord();
    void openLink();

    const MemoBrowseMember &m_member;
    QueryBar *m_bar;
    QTabWidget *m_sheet;
    QList<ValueLabel *> m_locators;
    ValueLabel *m_queryDesc;
    QList<QPair<QString, ValueLabel *>> m_details;
    QPlainTextEdit *m_memo;
    QPushButton *m_link, *m_help, *m_close;
};

// The three browses, started from the frame's Browse menu and toolbar.
const MemoBrowseMember &browseProductsMemoMember();
const MemoBrowseMember &browseVendorsMemoMember();
const MemoBrowseMember &browseCustomersMemoMember();

// Registers "BrowseProductsMemo", "BrowseVendorsMemo" and
// "BrowseCustomersMemo" with the frame's procedures (procedures.h). Call
// once before the frame opens.
void registerBrowseProcedures();

} // namespace portdesk
