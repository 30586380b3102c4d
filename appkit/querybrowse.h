#pragma once

#include "appkit/appkit_export.h"

#include "appkit/querybar.h"
#include "framework/browsewindow.h"
#include "framework/valuelabel.h"
#include "querykit/querykit.h"
#include "runtime/expression.h"
#include "runtime/filterset.h"
#include "runtime/storecursor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class FileAccess;
class FileRelations;
class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// One sort tab of a query browse: its text (blank: an untitled tab), its
// key, the field its narrowing locator matches and the locator's width.
struct APPKIT_EXPORT QueryBrowseTab
{
    QString text;
    int key;
    int locatorField;
    int locatorWidth; // characters shown
};

// What tells one browse of either program from another (the main program's
// BrowseProducts, BrowseVendors, SelectVendorsMFG, ..., the import/export
// program's memo browses). Everything else is the window's.
struct APPKIT_EXPORT QueryBrowseMember
{
    enum class DataFile { Products, Vendors, Customers };
    enum class Details { Plain, Product, DownloadFile, Phone };
    // A column that shows only a mark for a "Y"/"N" field: icon `yesIcon`
    // when the field is an upper-case "Y", icon 2 (red) for anything else.
    struct Mark
    {
        int field;
        int yesIcon;
        QString yesText, noText; // what the mark says: "Downloaded", "Not downloaded"
    };

    QString procedure; // procedure name and INI section
    QString title;
    QString icon;                 // window icon (drawn)
    QString help;                 // help keyword
    void (*loadHelp)() = nullptr; // makes the program's help pages (`help`) available
    DataFile file;
    QString queryClass;              // "Products", "Customers", "Vendors"
    const QString &(*queryFields)(); // field-definition string of the class
    QString format;                  // list format
    QList<int> fields;               // the columns' fields, then hidden fields
    int iconField = -1;              // link field of the icon column; -1: none
    QList<Mark> marks;               // fields of `fields` whose columns show a mark alone
    QStringList icons{QStringLiteral("~Greenb.ico"), QStringLiteral("~Redb.ico")}; // numbered from 1
    QList<QueryBrowseTab> tabs;                        // in tab order; the first is the default order
    QString locatorPrompt = QStringLiteral("Locator"); // text before each locator
    QString linkText, linkTip;                         // blank linkText: no link button
    int linkField = -1;
    bool mailto = false;       // the link button writes an e-mail
    QString reportTip, report; // blank report: no Reports button
    bool refreshAfterReport = false;
    // Runs before the report starts, with the list's format as the user
    // left it (the report reads it); null: nothing is handed over.
    void (*handToReport)(const QString &format) = nullptr;
    QString updateForm; // run for New, Modify, Delete and copies; blank: a read-only
                        // list without Select, New, Modify, Delete or copies, with
                        // Help and Close on the one row of buttons
    QString newTip, modifyTip, deleteTip;
    QString selectTip;
    QString standardFilter; // fixed "5 Standard" filter; blank: none
    Details details = Details::Plain;
    bool productPicture = true; // Details::Product: the product's picture beside them
    bool bindQueryDesc = false; // expressions may name LOC:QueryDesc
    QString memoTip;            // not blank: a read-only box with the highlighted record's memo,
                                // named by its tip
    // The copy command: the family's copies, or a copy of the highlighted
    // vendor into Customers (or customer into Vendors) without a form.
    enum class CrossCopy { None, ToCustomers, ToVendors };
    CrossCopy crossCopy = CrossCopy::None;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0; // dialog units; 0: none
    // Without a least size: the window opens wide enough for every column
    // of its list, and that opening size is the smallest it may become.
    bool leastIsOpeningSize = false;
};

// A browse of either program: a list of one data file in the order of the
// selected tab, each tab with a narrowing type-ahead locator; New, Modify,
// Delete and the copies run the member's update form (by procedure name);
// a link button opens the highlighted record's link or e-mail address; a
// Reports button hands the list's format to the member's report; and the
// query bar (querybar.h): Query, Reset, the filter toggle and the four
// navigation buttons, with the mode kept in the INI section's
// "QwFilterStatus".
//
// Opened with RequestSelect it is a pick list (Select hands the highlighted
// record back, Close reads "Cancel"); `position` (a record of the file, may
// be null) is where the pick list opens.
class APPKIT_EXPORT QueryBrowseWindow : public BrowseWindow
{
    Q_OBJECT
public:
    QueryBrowseWindow(const QueryBrowseMember &member, int request, const Record &position = Record());

    const QueryBrowseMember &member() const { return m_member; }
    QTabWidget *sheet() const { return m_sheet; }
    // The locator string of tab `tab`.
    QLabel *locatorDisplay(int tab) const { return m_locators.value(tab); }
    QLabel *queryDescDisplay() const { return m_queryDescLabel; }
    // The memo box (null when the member has none).
    QPlainTextEdit *memoBox() const { return m_memo; }
    // Display string of a detail by its prompt ("MFG", "Price 2"; the phone
    // lists' "1st", "1st Ext", "1st Type", "2nd", ..., "Int 1", "Account#");
    // null when none.
    ValueLabel *detail(const QString &prompt) const;

    QPushButton *selectButton() const { return m_select; }
    QPushButton *linkButton() const { return m_link; }
    QPushButton *reportsButton() const { return m_reports; } // null when the member has none
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *queryButton() const { return m_bar->queryButton(); }
    QPushButton *resetButton() const { return m_bar->resetButton(); }
    QToolButton *firstButton() const { return m_bar->navigationButton(0); }
    QToolButton *previousButton() const { return m_bar->navigationButton(1); }
    QToolButton *nextButton() const { return m_bar->navigationButton(2); }
    QToolButton *lastButton() const { return m_bar->navigationButton(3); }
    QToolButton *filterToggle() const { return m_bar->filterToggle(); }
    // 0 first, 1 previous, 2 next, 3 last.
    QToolButton *navigationButton(int i) const { return m_bar->navigationButton(i); }
    QPushButton *newButton() const { return m_new; }
    QPushButton *modifyButton() const { return m_modify; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *helpButton() const { return m_help; }
    QPushButton *closeButton() const { return m_close; }

    // The cross copy of the highlighted record into the other file. With an
    // empty browsed file, or no highlighted row, nothing is written (the
    // button beeps; `fromButton` false: silent). A value that does not fit
    // the other file's field (a vendor name past the 30-character company)
    // is shortened and the user is told so. On a failed insert the other
    // file's object has reported it and the browse stays open as it was.
    // True when a record was added.
    bool crossCopy(bool fromButton);

    const QString &queryText() const { return m_bar->queryText(); }
    const QString &queryDesc() const { return m_bar->queryDesc(); }
    bool filterMode() const { return m_bar->filterMode(); }
    // The query as the list's "6 Query" filter has it: the query in filter
    // mode, blank in navigation mode.
    QString filterText() const { return m_bar->filterText(); }

protected:
    int init() override;
    int shutdown() override;

private:
    void buildButtons();
    void buildSheet();
    void layOut();
    void setUpList();
    void connectCommands();
    void setUpSize();
    void openLink();
    void runReport();
    void showDetails();
    void addDetail(QGridLayout *grid, int row, int column, const QString &prompt, const QString &name, int characters);
    QWidget *buildDetails();
    QWidget *buildDownloadDetails();
    QWidget *buildPhoneDetails();

    const QueryBrowseMember &m_member;
    FileAccess *m_file;
    Record m_position;
    QueryBar *m_bar;

    QTabWidget *m_sheet = nullptr;
    QList<ValueLabel *> m_locators;
    ValueLabel *m_queryDescLabel = nullptr;
    QList<QPair<QString, ValueLabel *>> m_details;
    QLabel *m_picture = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QPushButton *m_select, *m_link, *m_reports = nullptr, *m_copy, *m_new, *m_modify, *m_delete, *m_help, *m_close;
};
