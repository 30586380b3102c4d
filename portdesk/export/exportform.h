#pragma once

#include "exportlayout.h"
#include "framework/procedurewindow.h"
#include "runtime/storeerror.h"

#include <QList>

class QButtonGroup;
class QGridLayout;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class WindowHost;

// The export form of one data file ("Export Products Data", ...): the
// file's fields listed for tagging (the work table exportsels, rebuilt with
// every field tagged at each opening), the target format with the options
// of the comma-delimited format, and the name of the file to export to.
// Start checks the name, asks the query options and the query wizard and
// runs the export in its progress window; the form then closes.
//
// The four options are kept in section "EXPFORM1" of "DORVA.INI" in the
// start-up folder: read at opening, written at closing.
class ExportForm : public ProcedureWindow
{
    Q_OBJECT
public:
    explicit ExportForm(ExportFile file, QWidget *parent = nullptr);
    ~ExportForm() override;

    const ExportMember &member() const { return m_member; }

    // The rows of the field list: tagged flags in stored order.
    QList<bool> tags() const;
    ExportFormat format() const;
    QString targetName() const;

    // The file an export name stands for: an absolute name as given; "./x"
    // and "../x" in the start-up folder; any other name in the data path.
    static QString resolveTarget(const QString &name);
    // Why Start refuses a name: "" when it passes, "beep" for a blank name,
    // else the message text.
    static QString nameProblem(const QString &name);

protected:
    int init() override;
    int shutdown() override;

private:
    // The form's parts, top to bottom.
    void buildFileRow(QGridLayout *grid);
    void buildFieldList(QGridLayout *grid);
    void buildFormatOptions(QGridLayout *grid);
    void buildSelections(QGridLayout *grid);
    void buildButtons(QGridLayout *grid);
    // Rebuilds the field list from the catalogue, every row tagged or none.
    // The first store error, unreported.
    StoreError buildCatalogue(bool tagged = true);
    // Reports a failed write of the field list with stock message `message`
    // (or the one its error calls for), as the forms do; true when the user
    // asks to try again. False, and nothing shown, for Ok.
    bool retryWrite(const StoreError &error, int message);
    void loadList();
    StoreError setTag(int row, bool tagged);
    void toggleSelected();
    void tagAll(bool tagged);
    void updateTagButton();
    void formatChosen(int id);
    void updateCommaControls();
    void chooseFile();
    void start();
    void runExport();
    // "Sa&ve" and "&Retrieve" of "Selections" (savedselections.h).
    void saveSelection();
    void retrieveSelection();
    void applySelection(qint64 number);

    const ExportMember &m_member;
    QLineEdit *m_name;
    QTreeWidget *m_list;
    QButtonGroup *m_formats;
    QCheckBox *m_quoted;
    QCheckBox *m_header;
    QGroupBox *m_dateBox;
    QButtonGroup *m_dates;
    QCheckBox *m_oem;
    QPushButton *m_tagButton;
    QList<qint64> m_rowIds; // stored position of each list row
    QString m_dbaseName;
    QString m_commaName;
    int m_nameKind = 1; // 1: the entry holds a dBase name, 3: a comma-delimited one
    int m_lastFormat = 1;
    QString m_dayType;
    bool m_relationsOpen = false;
    bool m_started = false;
};

// The three export forms as the frame starts them (each on its own). The
// forms share their field list, so while one is open the others bring it
// forward instead of opening (false).
bool ExportProductsData(WindowHost &host);
bool ExportVendorsData(WindowHost &host);
bool ExportCustomersData(WindowHost &host);

// Registers the three forms with the procedure registry, so the frame's
// Export menu items and toolbar buttons open them. Run before the frame opens.
void registerExportProcedures();
