#pragma once

// The comma-separated import wizards of Products, Vendors and Customers: one
// window class, built for each destination. The user picks the source file,
// reads its records into the source list with First and Next, links source
// columns to destination fields by dragging them across (or by name),
// unlinks with a double click, sets override texts with a right click, sets
// the options and starts the run.
//
// Each window keeps its own source record, field lists, links and import
// map; only the options are shared, through "DORVA.INI".
//
// The dBase wizards (dbfwizard.h) are this window with a dBase source: the
// lists, mapping, options, run and duplicates handling are the same.

#include "framework/procedurewindow.h"
#include "importfields.h"
#include "importrun.h"
#include "runtime/csvreader.h"

#include <QFile>
#include <atomic>
#include <memory>

class FieldDragList;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class AsciiImportWizard : public ProcedureWindow
{
    Q_OBJECT
public:
    explicit AsciiImportWizard(ImportTarget target);
    ~AsciiImportWizard() override;

    const ImportDestination &destination() const { return m_dest; }
    const QList<DestFieldRow> &destRows() const { return m_rows; }
    // The columns of the source record shown (whole, up to the widest field).
    const QStringList &sourceColumns() const { return m_columns; }
    bool recordLoaded() const { return m_loaded; }
    // Rows per committed batch of the run.
    void setBatchSize(int rows) { m_batchSize = rows; }

    // The window's operations, as its buttons and lists run them.
    virtual void chooseFile();
    void viewFile();
    virtual void readFirst();
    virtual void readNext();
    void mapByName();
    // "S&ave" and "&Retrieve" of "Map Structures" (savedmaps.h).
    void saveMap();
    void retrieveMap();
    void start();
    // Links source column `column` to destination row `seq` (1-based); a
    // column whose values cannot be read only beeps.
    void link(int column, int seq);
    void unlink(int seq);
    void editOverride(int seq);

protected:
    // A wizard importing from `kind` of source.
    AsciiImportWizard(ImportTarget target, ImportSourceKind kind);

    int init() override;
    int shutdown() override;
    virtual void enableControls();
    // Runs at Start once the links are checked, before the run: false keeps
    // the run from starting.
    virtual bool prepareRun() { return true; }
    void refreshSource();

    const ImportSourceKind m_kind;
    QStringList m_columns;   // the source list's texts, field 1 first
    QList<int> m_unlinkable; // source columns whose values cannot be read: never linked
    bool m_loaded = false;   // a source has been read by First

private:
    void buildWindow();
    void buildFileRows(QGridLayout *grid);
    void buildReadRow(QGridLayout *grid);
    void buildFieldLists(QGridLayout *grid);
    QGroupBox *buildMapsBox();
    QGroupBox *buildDuplicatesBox();
    void buildButtons(QWidget *page);
    void showOptions();
    void readOptions();
    // Reads the next source record; a file that cannot be read on (no text,
    // a quoted value never closed) is reported to the user.
    Csv::ReadStatus readSource(Csv::Record *record);
    void showRecord(const Csv::Record &record);
    // Whether the file at `path` is to be imported at Start: a file of mixed
    // text, some of whose values are not imported whole, is imported only
    // when the user says so.
    bool acceptsCodePage(const QString &path);
    // The code page a file that is not Unicode is read in, as "OEM to ANSI"
    // says.
    int readingPage() const;
    // How a file of mixed text is read: "as UTF-8", "in Windows-1250".
    QString readingName(const Csv::MixedText &mixed) const;
    void refreshDest();
    void dropped(const QPoint &globalPos);
    QString duplicatesPath() const;
    void afterRun(const struct ImportOutcome &outcome);

    const ImportDestination &m_dest;
    ImportOptions m_options;
    QList<DestFieldRow> m_rows;
    bool m_opened = false; // the destination was opened: options are saved at close
    int m_batchSize = ImportBatchRecords;
    QFile m_source;       // opened by its descriptor: it keeps no name
    QString m_sourcePath; // the file First opened as m_source
    std::unique_ptr<CsvReader> m_reader;

protected:
    QLineEdit *m_fileEntry = nullptr;
    QLabel *m_fileLabel = nullptr;
    QPushButton *m_viewButton = nullptr;
    QLabel *m_dateLabel = nullptr;
    QLabel *m_maxLabel = nullptr;
    QPushButton *m_chooseButton = nullptr;
    QCheckBox *m_oem = nullptr;
    QCheckBox *m_quotes = nullptr;
    QComboBox *m_dateFormat = nullptr;
    QLineEdit *m_max = nullptr;
    QCheckBox *m_skip = nullptr;
    QPushButton *m_first = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_mapByName = nullptr;
    QPushButton *m_retrieveMap = nullptr;
    QPushButton *m_saveMap = nullptr;
    FieldDragList *m_sourceList = nullptr;
    QTreeWidget *m_destList = nullptr;
    QCheckBox *m_checkDupes = nullptr;
    QGroupBox *m_actionGroup = nullptr;
    QRadioButton *m_add = nullptr;
    QRadioButton *m_ignore = nullptr;
    QCheckBox *m_dupeFile = nullptr;
    QLineEdit *m_dupeName = nullptr;
    QLabel *m_dupeNameLabel = nullptr;
};

// The procedures the frame starts from the Import menu and toolbar: a new
// wizard window each (owned by the caller, to be started by its host).
ProcedureWindow *ImportASCIIProducts();
ProcedureWindow *ImportASCIIVendors();
ProcedureWindow *ImportASCIICustomers();

// Registers the three procedures, and the three dBase wizards of
// dbfwizard.h, with the program's procedure registry, so that the frame's
// Import menu items and toolbar buttons open them.
void registerImportProcedures();
