#pragma once

#include "framework/jobrunner.h"
#include "framework/procedurewindow.h"
#include "framework/valuelabel.h"
#include "maintenanceaction.h"

#include <QList>
#include <functional>

class ProgressPanel;
class QLabel;
class QProcess;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// One data file that the File Manager lists.
struct MaintenanceFile
{
    QString label;       // "Customers": how the run names it
    QString description; // "Customer Information": the "Table" column
    const TableDef *def = nullptr;
    std::function<QString()> storedName; // read when the file's turn comes
};

// Currency, Customers, Lookup, Products and Vendors of the current data path,
// in that order (Paths is not maintained here).
QList<MaintenanceFile> maintenanceFiles();

// The File Manager "FileMaintenance": a list of the data files with their
// record counts and stored names, where the user rebuilds keys ("&Build"),
// packs ("&Pack"), scans for held records ("&Release"), hands a damaged file
// to the repair program ("&Fix") and reads counts and names ("&Info").
//
// Before it opens, every other window of the program is closed, innermost
// first, as the frame's close loop does, so that the files are free for the
// exclusive opens the actions need. An action runs over the tagged rows in
// row order, or over the highlighted row when none is tagged, in the
// "Progress..." window, which this window calls and waits for; the work
// itself runs on a worker thread with its own connection to each file. A
// file that cannot be opened or read is reported in its row ("?",
// "Error : ...") and the run goes on with the next file; "&Fix" shows in the
// "File" column what the repair program did (records kept and lost, where
// the damaged file was kept, a log it could not write) or why it did
// nothing. Each action's outcome replaces what the row showed before: after
// a Build, Pack or Release that went well the "File" column shows the stored
// name "&Info" read (blank before that). The window keeps no position.
class FileMaintenance : public ProcedureWindow
{
    Q_OBJECT
public:
    explicit FileMaintenance(QList<MaintenanceFile> files = maintenanceFiles(), QWidget *parent = nullptr);

    enum Column { TagColumn, TableColumn, RecordsColumn, FileColumn };
    QTreeWidget *list() const { return m_list; }
    bool isTagged(int row) const;
    void setTagged(int row, bool tagged);

    // Runs an action as its button does.
    void runAction(MaintenanceAction action);

    // The program that "&Fix" starts: "varnrepair" beside this program.
    static QString repairProgram();

protected:
    int init() override;
    int shutdown() override;

private:
    void tagAll(bool tagged);
    void showOutcome(int row, MaintenanceAction action, const MaintenanceOutcome &outcome);

    // Where a row keeps the stored name "&Info" read for its "File" column.
    static constexpr int StoredNameRole = Qt::UserRole + 1;

    QList<MaintenanceFile> m_files;
    QTreeWidget *m_list = nullptr;
};

// The "Progress..." window of a File Manager run: "Current File :",
// "Action :", the bar with its percentage, "Files Left     :" and "&Cancel".
// It works through its rows one after another: Build, Pack, Release and Info
// on a worker thread (a JobRunner, one run per file), Fix (questions, the example file, starting the repair
// program with the file's own names as separate arguments, and waiting for
// it without blocking: its outcome, or its refusal, comes back in the
// fileDone() outcome's summary) on the window's thread; a repair is never
// stopped part-way, not by "&Cancel" nor by closing the window. After each
// file it emits fileDone() and goes on, also after a file
// that could not be opened (that one shows "File Access Error" for the
// exclusive actions). "&Cancel" stops the file in work, undoing what it did,
// and ends the run. The window ends itself after the last file.
class MaintenanceProgress : public ProcedureWindow
{
    Q_OBJECT
public:
    MaintenanceProgress(MaintenanceAction action, QList<MaintenanceFile> files, QList<int> rows,
                        QWidget *parent = nullptr);
    ~MaintenanceProgress() override;

    QLabel *currentFile() const { return m_file; }
    QLabel *actionLine() const { return m_action; }
    QProgressBar *bar() const { return m_bar; }
    QLabel *percent() const { return m_percent; }
    QLabel *filesLeft() const { return m_left; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    // The file of `row` is done (or failed, or was cancelled).
    void fileDone(int row, const MaintenanceOutcome &outcome);
    // "Files Left" now shows `count`.
    void filesLeftShown(int count);

protected:
    int init() override;
    bool queryClose(CloseReason reason) override;
    int shutdown() override;

private:
    void nextFile();
    void workDone();
    void showProgress(const QString &line, int percent);
    void setFilesLeft(int count);
    // Asks, makes the example file and starts the repair program; true when
    // it runs (fixDone() follows), false with `out` filled when it does not.
    bool startFix(const MaintenanceFile &file, MaintenanceOutcome *out);
    void fixDone();
    static QString repairSummary(int exitCode, bool crashed, const QStringList &lines, const QStringList &errors);
    void stopWorker();

    MaintenanceAction m_actionKind;
    QList<MaintenanceFile> m_files;
    QList<int> m_rows;
    int m_next = 0;
    bool m_busy = false;
    bool m_cancelled = false;
    JobRunner m_runner;
    MaintenanceOutcome m_outcome; // of the file in work, read once it is done
    QProcess *m_repair = nullptr;
    QString m_example; // the example file of the repair at work
    ProgressPanel *m_panel = nullptr;
    ValueLabel *m_file = nullptr;
    ValueLabel *m_action = nullptr;
    QProgressBar *m_bar = nullptr;
    ValueLabel *m_percent = nullptr;
    ValueLabel *m_left = nullptr;
    QPushButton *m_cancel = nullptr;
};

// Makes "FileMaintenance" a procedure the frame can start.
void registerFileMaintenance();
