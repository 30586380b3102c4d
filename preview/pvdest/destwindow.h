/*
 * Declares the Report Destination dialog, which edits a PreviewSession in place and hands its
 * result back through reply(). The public getters expose its controls and computed texts so tests
 * can drive it directly, calling refresh after changing a control. The private helpers build the
 * window, load the session into it and keep the summary, the pictures and the buttons in step
 * through refresh. The cached fields below let refresh redraw a picture only when its inputs
 * change.
 */
#pragma once

#include "pvdest.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class ValueLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

// "Report Destination": printer or file, copies, collation, reverse order,
// both sides, pages per sheet and borders, with a summary of the choice.
// The choices go into the session; reply() tells how to print.
class DestWindow : public QDialog
{
    Q_OBJECT
public:
    DestWindow(PreviewSession &s, PreviewPageQueue &pages, QWidget *parent = nullptr);

    // Filled by print(). After Cancel it is the reply reset by showSettings or chooseFile.
    DestinationReply reply() const { return m_reply; }
    // Keeps CR LF line ends, unlike the text shown in the summary box.
    QString summary() const { return m_summary; }
    // Resource names last set by refresh, such as "~2LD_BOX.ICO".
    QString layoutPicture() const { return m_layoutName; }
    QString collationPicture() const { return m_collationName; }
    QString helpKeyword() const { return m_helpKeyword; }

    QTabWidget *sheet() const { return m_sheet; }
    QWidget *optionsTab() const { return m_optionsTab; }
    QRadioButton *printerOption() const { return m_printer; }
    // "<printer> on <port>".
    ValueLabel *printerText() const { return m_printerLabel; }
    QRadioButton *fileOption() const { return m_file; }
    QLineEdit *fileEntry() const { return m_fileEntry; }
    QPushButton *fileButton() const { return m_fileButton; }
    QSpinBox *copies() const { return m_copies; }
    QCheckBox *collate() const { return m_collate; }
    QCheckBox *reverse() const { return m_reverse; }
    QCheckBox *bothSides() const { return m_duplex; }
    // n counts from 1, matching the up and border values.
    QRadioButton *upOption(int n) const { return m_up[n - 1]; }         // 1, 2, 3
    QRadioButton *borderOption(int n) const { return m_border[n - 1]; } // 1, 2, 3
    QGroupBox *pageOptions() const { return m_pageOptions; }
    QGroupBox *borders() const { return m_borders; }
    QPushButton *printButton() const { return m_printButton; }
    QPushButton *remainButton() const { return m_remain; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *selectPrinterButton() const { return m_select; }
    // The Archive tab: description, comments and "Archive".
    QWidget *archiveTab() const { return m_archiveTab; }
    QLineEdit *archiveDescription() const { return m_arcDescription; }
    QPlainTextEdit *archiveComments() const { return m_arcComments; }
    QPushButton *archiveButton() const { return m_archiveButton; }
    // The header ID of the run the Archive button made last (0: none).
    qint32 archivedRun() const { return m_archivedRun; }
    QWidget *exportTab() const { return m_exportTab; }
    QCheckBox *exportAppend() const { return m_exportAppend; }
    QLineEdit *exportFileEntry() const { return m_exportFile; }
    QPushButton *exportFileButton() const { return m_exportFileButton; }
    QPushButton *exportButton() const { return m_exportButton; }

    // Runs the refresh that precedes every event (tests call it after
    // changing a control directly).
    void refresh();

private:
    void chooseFile();
    void print(bool remain);
    void selectPrinter();
    void archivePages();
    // The window's parts, built in this order.
    void buildGeneralTab();
    void buildOptionsTab();
    void buildArchiveTab();
    void buildExportTab();
    void buildButtons();
    void showSettings();
    void connectControls();
    void chooseExportFile();
    void exportReport();
    void showPrintButtons(bool shown);
    int upCount() const;
    int borderType() const;
    // Whole-report mode means printMode is "FULL" after trimming; any other value means
    // single-page mode.
    bool full() const { return m_s.internal.printMode.trimmed() == QLatin1String("FULL"); }

    PreviewSession &m_s;
    // The page queue is passed on to the archive and export calls.
    PreviewPageQueue &m_pages;
    DestinationReply m_reply;
    QString m_printerText, m_summary, m_layoutName, m_collationName, m_helpKeyword;
    // Working copy of the reverse order, starting as the inverse of forwardOrder. Only print
    // writes it back, and only in whole-report mode.
    bool m_reverseFlag = false;
    // The values last drawn; -1 means nothing is drawn yet, so the first refresh draws both
    // pictures.
    int m_lastUp = -1, m_lastBorder = -1, m_lastDuplex = -1, m_lastCollate = -1, m_lastReverse = -1;
    // Set while refresh runs, so calls nested inside it return at once.
    bool m_refreshing = false;
    // Makes the single-page setup in refresh happen only once.
    bool m_firstSingle = true;
    // Whether pages per sheet were offered; the summary mentions them only then.
    bool m_nUpOffered = false;

    QTabWidget *m_sheet = nullptr;
    QWidget *m_optionsTab = nullptr;
    QRadioButton *m_printer = nullptr, *m_file = nullptr;
    ValueLabel *m_printerLabel = nullptr;
    QLineEdit *m_fileEntry = nullptr;
    QPushButton *m_fileButton = nullptr;
    QLabel *m_copiesPrompt = nullptr;
    QSpinBox *m_copies = nullptr;
    QCheckBox *m_collate = nullptr, *m_reverse = nullptr, *m_duplex = nullptr;
    QGroupBox *m_pageOptions = nullptr, *m_borders = nullptr;
    QRadioButton *m_up[3] = {};
    QRadioButton *m_border[3] = {};
    QLabel *m_layoutPicture = nullptr, *m_collationPicture = nullptr;
    QPushButton *m_printButton = nullptr, *m_remain = nullptr, *m_cancel = nullptr, *m_select = nullptr,
                *m_help = nullptr;
    QPlainTextEdit *m_summaryText = nullptr;
    QWidget *m_archiveTab = nullptr;
    QLineEdit *m_arcDescription = nullptr;
    QPlainTextEdit *m_arcComments = nullptr;
    QPushButton *m_archiveButton = nullptr;
    // Stays 0 until the Archive button runs.
    qint32 m_archivedRun = 0;
    QWidget *m_exportTab = nullptr;
    QCheckBox *m_exportAppend = nullptr;
    QLineEdit *m_exportFile = nullptr;
    QPushButton *m_exportFileButton = nullptr, *m_exportButton = nullptr;
};
