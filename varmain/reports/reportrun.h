#pragma once

#include "framework/reportwindow.h"
#include "querykit/querykit.h"
#include "report/report.h"
#include "reportpreview.h"

#include <QByteArray>
#include <functional>
#include <memory>

class FileAccess;
class Record;
class RecordProcess;

// What tells one report procedure from another in the run they share.
struct ReportSetup
{
    QString procedure;               // "RPTPaths": also the INI section of the window position
    QString title;                   // the report's title for the preview manager
    FileAccess *(*file)() = nullptr; // the data file the report reads
    QString queryClass;              // blank: no query step
    QString queryFields;             // the query wizard's field definition
    int options3 = 1;
    int key = -1; // the order, when the report reads in a key's order; the
                  // progress then follows the value of the key's first field
};

// The progress of a report that reads in a key's order: where `value` stands
// in the alphabet of the digits and the upper-case letters, 0 to 100 (its
// first two characters, upper-cased; a character outside the alphabet
// counts as the nearest one of it).
int keyValuePercent(QStringView value);

// The run every report of the program shares, in its "Progress..." window:
//  - Query Options and the query wizard (reports with a query class);
//  - the destination question, with the window out of sight;
//  - the records, read into the run's own record object, fed to the report
//    in time slices, every finished page a page file;
//  - the hand-over of the pages to the preview manager and the clean-up of
//    the page files on every path (a run that hands nothing over deletes its
//    pages too);
//  - the process-wide printer saved before and restored after the run;
//  - "Report is empty!" / "Report was canceled!" at the end;
//  - the window position kept under the procedure's name (only a window
//    that is in sight when it closes saves its place).
// The outcome: 1 printed, 2 otherwise, 0 when the layout step was left.
class ReportRun : public ReportWindow
{
    Q_OBJECT
public:
    explicit ReportRun(const ReportSetup &setup, QWidget *parent = nullptr);
    ~ReportRun() override;

    const ReportSetup &setup() const { return m_setup; }
    Report &layout() { return m_layout; }
    // The record being printed (the run's own copy).
    const Record &current() const;
    QString queryText() const { return m_queryText; }
    QString queryDescription() const { return m_queryDescription; }
    void setQuery(const QString &text, const QString &description);
    int outcome() const { return m_outcome; }
    // The message owed at the end: 0 none, 1 empty, 2 cancelled.
    int endState() const { return m_endState; }
    const ReportPreviewSettings &previewSettings() const { return m_settings; }

    // Called with the run's outcome when the window has closed.
    std::function<void(int outcome)> onOutcome;

protected:
    // The layout step before the run (column reports): `then(true)` goes on,
    // `then(false)` ends the run with outcome 0. The base goes on at once.
    virtual void chooseLayout(std::function<void(bool)> then) { then(true); }
    // Builds the report's bands and controls; runs before the destination
    // question.
    virtual void buildLayout(Report &report) = 0;
    // Runs once the report is open (stamps, run-time columns).
    virtual void reportOpened(Report &report) { }
    // Prints the current record; a failure when a page could not be written.
    virtual Result<> printRecord(Report &report) = 0;
    // Runs when the records ran out, before the last page closes; a failure
    // when a page could not be written.
    virtual Result<> recordsEnded(Report &report) { return {}; }
    // The number of records expected, for the progress.
    virtual qint64 expectedRecords();
    RecordProcess &process();

    int init() override;
    bool queryClose(CloseReason reason) override;
    int shutdown() override;
    int openReport() override;
    void endReport() override;

private:
    class Process;
    void queryStep();
    void askDestination();
    void handOver();
    void restorePrinter();
    void hideWindow(bool hidden);

    ReportSetup m_setup;
    Report m_layout;
    std::unique_ptr<Process> m_process;
    FileAccess *m_file = nullptr;
    KVQW_FIELDSQUEUE m_queryFields;
    qint32 m_queryFieldsError = 0;
    QString m_queryText;
    QString m_queryDescription;
    ReportPreviewSettings m_settings;
    QByteArray m_savedPrinter;
    bool m_printerSaved = false;
    std::unique_ptr<PageFiles> m_pages;
    QStringList m_pageList;
    bool m_handOverDue = false;
    bool m_handingOver = false;
    bool m_running = false;
    int m_endState = 0;
    int m_outcome = 2;
};
