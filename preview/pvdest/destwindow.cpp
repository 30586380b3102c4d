/*
 * Runs the Report Destination dialog. It builds four tabs and a button row, loads the session's
 * settings into the controls, and then connects them so that each change writes back into the
 * session and calls refresh. refresh is the single place that recomputes the summary, the two
 * pictures, which options can be used and which buttons show, and a guard flag makes the nested
 * signals raised by its own changes return at once. Print and Print & Remain close the dialog with
 * a reply, Cancel closes it without one, and Archive, Export and Select Printer act from inside
 * it. QVR_REDIRECT shows the dialog modally and returns its reply.
 */
#include "destwindow.h"
#include "predestwindow.h"
#include "pvarch/pvarch.h"

#include "framework/dialogservice.h"
#include "framework/globalprinter.h"
#include "framework/lengthlimit.h"
#include "framework/valuelabel.h"
#include "pvbase/previewicons.h"
#include "pvbase/userinivalues.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

DestWindow::DestWindow(PreviewSession &s, PreviewPageQueue &pages, QWidget *parent)
    : QDialog(parent)
    , m_s(s)
    , m_pages(pages)
{
    setWindowTitle(QStringLiteral("Report Destination"));
    setWindowModality(Qt::ApplicationModal);

    m_sheet = new QTabWidget(this);
    m_sheet->setAccessibleName(QStringLiteral("Report Destination tabs"));
    buildGeneralTab();
    buildOptionsTab();
    buildArchiveTab();
    buildExportTab();
    buildButtons();
    // showSettings runs before connectControls, so the values it puts into the controls raise no
    // handler. refresh then builds the first summary and pictures.
    showSettings();
    connectControls();
    refresh();
}

// The printer or the file to print to.
void DestWindow::buildGeneralTab()
{
    auto *general = new QWidget;
    auto *gl = new QVBoxLayout(general);
    auto *icons = new QHBoxLayout;
    auto *fileIcon = new QLabel(general);
    fileIcon->setPixmap(previewIcon(u"PV_2FILE.ICO").pixmap(32));
    fileIcon->setAccessibleName(QStringLiteral("File"));
    auto *printIcon = new QLabel(general);
    printIcon->setPixmap(previewIcon(u"PV_PRINT.ICO").pixmap(32));
    printIcon->setAccessibleName(QStringLiteral("Printer"));
    icons->addWidget(printIcon);
    icons->addWidget(fileIcon);
    icons->addStretch();
    gl->addLayout(icons);
    m_printer = new QRadioButton(QStringLiteral(" Printer "), general);
    m_printer->setAccessibleName(QStringLiteral("Printer"));
    m_printerLabel = new ValueLabel(QStringLiteral("Printer name"), QString(), general);
    m_file = new QRadioButton(QStringLiteral(" File "), general);
    m_file->setAccessibleName(QStringLiteral("File"));
    m_fileEntry = new QLineEdit(general);
    m_fileEntry->setAccessibleName(QStringLiteral("File name"));
    m_fileButton = new QPushButton(QStringLiteral("File"), general);
    m_fileButton->setToolTip(QStringLiteral("Select a path and filename"));
    // Heard with its caption, which the option beside it shares.
    m_fileButton->setAccessibleName(QStringLiteral("File (select a path and filename)"));
    // The group makes Printer and File exclusive.
    auto *dest = new QButtonGroup(general);
    dest->addButton(m_printer, 1);
    dest->addButton(m_file, 2);
    auto *pr = new QHBoxLayout;
    pr->addWidget(m_printer);
    pr->addWidget(m_printerLabel, 1);
    gl->addLayout(pr);
    auto *fr = new QHBoxLayout;
    fr->addWidget(m_file);
    fr->addWidget(m_fileEntry, 1);
    fr->addWidget(m_fileButton);
    gl->addLayout(fr);
    m_sheet->addTab(general, QStringLiteral("General"));
}

// Copies, order, both sides, pages per sheet and borders.
void DestWindow::buildOptionsTab()
{
    m_optionsTab = new QWidget;
    auto *ol = new QVBoxLayout(m_optionsTab);
    auto *cr = new QHBoxLayout;
    m_copiesPrompt = new QLabel(QStringLiteral("Copies:"), m_optionsTab);
    m_copies = new QSpinBox(m_optionsTab);
    m_copies->setRange(CopiesRange.low, CopiesRange.high);
    m_copies->setAccessibleName(QStringLiteral("Copies"));
    m_copiesPrompt->setBuddy(m_copies);
    cr->addWidget(m_copiesPrompt);
    cr->addWidget(m_copies);
    cr->addStretch();
    ol->addLayout(cr);
    m_collate = new QCheckBox(QStringLiteral(" Collate copies "), m_optionsTab);
    m_reverse = new QCheckBox(QStringLiteral(" Reverse order "), m_optionsTab);
    m_duplex = new QCheckBox(QStringLiteral(" Print both sides "), m_optionsTab);
    for (QCheckBox *c : {m_collate, m_reverse, m_duplex}) {
        c->setAccessibleName(c->text().trimmed());
        ol->addWidget(c);
    }
    auto *row = new QHBoxLayout;
    m_pageOptions = new QGroupBox(QStringLiteral(" Page Options "), m_optionsTab);
    m_pageOptions->setAccessibleName(QStringLiteral("Page Options"));
    auto *pl = new QVBoxLayout(m_pageOptions);
    // Index k holds the up value k+1 (1up, 2up, 4up), as upCount and showSettings read it.
    const QString upTexts[3] = {QStringLiteral(" 1up (1 pages / page) "), QStringLiteral(" 2up (2 pages / page) "),
                                QStringLiteral(" 4up (4 pages / page) ")};
    for (int k = 0; k < 3; ++k) {
        m_up[k] = new QRadioButton(upTexts[k], m_pageOptions);
        m_up[k]->setAccessibleName(upTexts[k].trimmed());
        pl->addWidget(m_up[k]);
    }
    m_borders = new QGroupBox(QStringLiteral(" Borders "), m_optionsTab);
    m_borders->setAccessibleName(QStringLiteral("Borders"));
    auto *bl = new QVBoxLayout(m_borders);
    // Index k holds the border type k+1: 1 none, 2 boxed, 3 separated.
    const QString borderTexts[3] = {QStringLiteral(" None "), QStringLiteral(" Boxed "), QStringLiteral(" Seperated ")};
    for (int k = 0; k < 3; ++k) {
        m_border[k] = new QRadioButton(borderTexts[k], m_borders);
        m_border[k]->setAccessibleName(borderTexts[k].trimmed());
        bl->addWidget(m_border[k]);
    }
    row->addWidget(m_pageOptions);
    row->addWidget(m_borders);
    ol->addLayout(row);
    auto *pics = new QHBoxLayout;
    m_layoutPicture = new QLabel(m_optionsTab);
    m_collationPicture = new QLabel(m_optionsTab);
    pics->addWidget(m_layoutPicture);
    pics->addWidget(m_collationPicture);
    pics->addStretch();
    ol->addLayout(pics);
    m_sheet->addTab(m_optionsTab, QStringLiteral("Options"));
}

// The description and comments the pages are archived with.
void DestWindow::buildArchiveTab()
{
    m_archiveTab = new QWidget;
    auto *al = new QVBoxLayout(m_archiveTab);
    auto *descPrompt = new QLabel(QStringLiteral("Description:"), m_archiveTab);
    m_arcDescription = new QLineEdit(m_archiveTab);
    limitLength(m_arcDescription, 30);
    m_arcDescription->setAccessibleName(QStringLiteral("Description"));
    descPrompt->setBuddy(m_arcDescription);
    auto *commentsPrompt = new QLabel(QStringLiteral("Comments:"), m_archiveTab);
    m_arcComments = new QPlainTextEdit(m_archiveTab);
    m_arcComments->setAccessibleName(QStringLiteral("Comments"));
    m_arcComments->setTabChangesFocus(true);
    commentsPrompt->setBuddy(m_arcComments);
    m_archiveButton = new QPushButton(QStringLiteral("Archive"), m_archiveTab);
    m_archiveButton->setAccessibleName(QStringLiteral("Archive"));
    al->addWidget(descPrompt);
    al->addWidget(m_arcDescription);
    al->addWidget(commentsPrompt);
    al->addWidget(m_arcComments, 1);
    al->addWidget(m_archiveButton, 0, Qt::AlignRight);
    m_sheet->addTab(m_archiveTab, QStringLiteral("Archive"));
    connect(m_archiveButton, &QPushButton::clicked, this, &DestWindow::archivePages);
    // The comments hold 1000 characters.
    connect(m_arcComments, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = m_arcComments->toPlainText();
        // The text is cut under a signal blocker, so the shortened text raises no second
        // textChanged. The cursor is then moved to the end, so typing goes on after the kept text.
        if (t.size() > 1000) {
            const QSignalBlocker block(m_arcComments);
            m_arcComments->setPlainText(t.left(1000));
            m_arcComments->moveCursor(QTextCursor::End);
        }
    });
}

// The buttons and the summary of what will be printed.
void DestWindow::buildButtons()
{
    m_printButton = new QPushButton(QStringLiteral("Print"), this);
    m_printButton->setToolTip(QStringLiteral("Continue PRINT option"));
    m_remain = new QPushButton(QStringLiteral("Print && Remain"), this);
    m_remain->setToolTip(QStringLiteral("Continue PRINT option"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setToolTip(QStringLiteral("Cancel PRINT option"));
    m_select = new QPushButton(QStringLiteral("Select Printer"), this);
    m_select->setToolTip(QStringLiteral("Select a different printer"));
    m_help = new QPushButton(QStringLiteral("Help"), this);
    m_help->setToolTip(QStringLiteral("Help!"));
    m_printButton->setAccessibleName(QStringLiteral("Print"));
    m_remain->setAccessibleName(QStringLiteral("Print & Remain"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_select->setAccessibleName(QStringLiteral("Select Printer"));
    m_help->setAccessibleName(QStringLiteral("Help"));
    // Print stays the default button until the Archive or Export tab takes that role.
    m_printButton->setDefault(true);
    m_summaryText = new QPlainTextEdit(this);
    m_summaryText->setReadOnly(true);
    // The summary is for reading only and is left out of the focus chain.
    m_summaryText->setFocusPolicy(Qt::NoFocus);
    m_summaryText->setAccessibleName(QStringLiteral("Summary"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_select);
    buttons->addStretch();
    buttons->addWidget(m_printButton);
    buttons->addWidget(m_remain);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_sheet);
    layout->addWidget(m_summaryText);
    layout->addLayout(buttons);
}

// The controls show the report's settings; the tabs not offered go.
void DestWindow::showSettings()
{
    InternalGroup &i = m_s.internal;
    PreviewSettings &g = m_s.global;
    // The reply starts fresh each time the settings are shown, so Cancel returns this reset reply.
    m_reply = DestinationReply();
    m_printerText = i.printerName.trimmed() + QStringLiteral(" on ") + i.printerPort;
    m_printerLabel->setText(m_printerText);
    // Printing at the end forces direct printing and withdraws the printer choice. As a result,
    // Select Printer and Print & Remain are hidden below.
    if (g.destination == DestinationPrintAtEnd) {
        i.directPrint = 1;
        i.offerSelectPrinter = 0;
    }
    m_select->setVisible(i.offerSelectPrinter);
    m_reverseFlag = !i.forwardOrder;
    // The 2up choice, which turns the sheet's orientation, is enabled only when canOrient is set.
    m_up[1]->setEnabled(i.canOrient);
    // A stored value outside 1 to 3 falls back to the first choice. For example, pagesPerSheet 3
    // checks 4up and 0 checks 1up.
    m_up[(g.pagesPerSheet >= 1 && g.pagesPerSheet <= 3) ? g.pagesPerSheet - 1 : 0]->setChecked(true);
    m_border[(g.sheetBorder >= 1 && g.sheetBorder <= 3) ? g.sheetBorder - 1 : 0]->setChecked(true);
    m_helpKeyword = full() ? QStringLiteral("~Printing_Report") : QStringLiteral("~Printing_One_Page");
    m_remain->setVisible(!i.directPrint && full());
    // A stored output file counts only when the report prints to file. Otherwise it is cleared, so
    // the last line chooses Printer.
    if (!i.printToFile)
        i.outputFile.clear();
    m_fileEntry->setText(i.outputFile);
    // What the box can show is what prints.
    m_copies->setValue(heldUserValue(UserIniValue::Copies, g.copies, 1));
    // setValue clamps the value to the box's range, and the clamped value goes back into the
    // session.
    g.copies = qint16(m_copies->value());
    m_collate->setChecked(i.collate);
    m_reverse->setChecked(m_reverseFlag);
    m_duplex->setChecked(i.duplex);
    const bool copiesShown = !i.hideCopies;
    m_copiesPrompt->setVisible(copiesShown);
    m_copies->setVisible(copiesShown);
    m_collate->setVisible(copiesShown && !i.hideCollate);
    m_collationPicture->setVisible(copiesShown && !i.hideCollate);
    m_reverse->setVisible(!i.hideReverseOrder);
    m_duplex->setVisible(!i.hideDuplex && !i.callerPrints);
    // Pages per sheet and borders need offerPagesPerSheet and are withheld when callerPrints is
    // set. m_nUpOffered keeps the answer for the summary.
    const bool nUp = i.offerPagesPerSheet && !i.callerPrints;
    m_nUpOffered = nUp;
    m_pageOptions->setVisible(nUp);
    m_borders->setVisible(nUp);
    m_layoutPicture->setVisible(nUp);
    const bool anyOption = copiesShown || !i.hideReverseOrder || (!i.hideDuplex && !i.callerPrints) || nUp;
    // The Options tab goes when none of its controls would show, or in single-page mode when
    // copies are hidden, because refresh hides the other options in that mode anyway. If the tab
    // is not found, indexOf gives -1 and removeTab does nothing.
    if (!anyOption || (!full() && !copiesShown))
        m_sheet->removeTab(m_sheet->indexOf(m_optionsTab));
    // The text export is offered for the whole report when the report
    // allows it and does not export on its own.
    if (i.exportText || i.exportAtSetup || !i.offerExport || !full() || !exportAvailable())
        m_sheet->removeTab(m_sheet->indexOf(m_exportTab));
    // General is tab 0 whatever was removed, since nothing removes it.
    m_sheet->setCurrentIndex(0);
    (i.outputFile.trimmed().isEmpty() ? m_printer : m_file)->setChecked(true);
}

void DestWindow::connectControls()
{
    connect(m_fileButton, &QPushButton::clicked, this, &DestWindow::chooseFile);
    connect(m_printButton, &QPushButton::clicked, this, [this] { print(false); });
    connect(m_remain, &QPushButton::clicked, this, [this] { print(true); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_select, &QPushButton::clicked, this, &DestWindow::selectPrinter);
    connect(m_help, &QPushButton::clicked, this, [this] { showPreviewHelp(m_helpKeyword); });
    // Each handler writes the session first, because refresh reads its values from there.
    connect(m_copies, &QSpinBox::valueChanged, this, [this](int v) {
        m_s.global.copies = qint16(v);
        refresh();
    });
    connect(m_collate, &QCheckBox::toggled, this, [this](bool on) {
        m_s.internal.collate = on;
        refresh();
    });
    connect(m_reverse, &QCheckBox::toggled, this, [this](bool on) {
        m_reverseFlag = on;
        refresh();
    });
    // Turning both sides on also unchecks and disables Reverse, and that unchecking fires
    // Reverse's own handler, which clears m_reverseFlag. Turning it off enables Reverse again
    // unless it is hidden.
    connect(m_duplex, &QCheckBox::toggled, this, [this](bool on) {
        m_s.internal.duplex = on;
        if (on) {
            m_reverse->setChecked(false);
            m_reverse->setEnabled(false);
        } else {
            m_reverse->setEnabled(!m_s.internal.hideReverseOrder);
        }
        refresh();
    });
    // Any radio change goes straight to refresh, which reads the checked buttons itself.
    for (QRadioButton *r : {m_up[0], m_up[1], m_up[2], m_border[0], m_border[1], m_border[2], m_printer, m_file})
        connect(r, &QRadioButton::toggled, this, [this] { refresh(); });
    // Every tab change drops the export file name and disables Export, so each export needs a name
    // given on the tab.
    connect(m_sheet, &QTabWidget::currentChanged, this, [this] {
        m_exportButton->setEnabled(false);
        m_exportFile->clear();
        refresh();
    });
}

// When no button is checked, the result is 1 (1up, or no border).
int DestWindow::upCount() const { return m_up[2]->isChecked() ? 3 : (m_up[1]->isChecked() ? 2 : 1); }

int DestWindow::borderType() const { return m_border[2]->isChecked() ? 3 : (m_border[1]->isChecked() ? 2 : 1); }

void DestWindow::refresh()
{
    // refresh changes controls whose signals call refresh again. The flag turns those nested calls
    // into no-ops, so one pass finishes with the state it set.
    if (m_refreshing)
        return;
    m_refreshing = true;
    InternalGroup &i = m_s.internal;
    PreviewSettings &g = m_s.global;
    const int copies = g.copies;
    // Collation matters only from two copies up.
    m_collate->setEnabled(copies >= 2);
    // The export tab has buttons of its own: printing waits meanwhile.
    const bool onExport = m_sheet->currentWidget() == m_exportTab;
    // Entering the Export tab hides the print buttons and summary. The visibility check keeps this
    // from running again on later passes.
    if (onExport && !m_summaryText->isHidden())
        showPrintButtons(false);

    const int up = upCount();
    const int border = borderType();
    // The m_last fields start at -1, so the first pass always builds the picture; after that it is
    // rebuilt only when up, border or both sides changes. The picture is fetched by its resource
    // name through previewIcon.
    if (up != m_lastUp || border != m_lastBorder || int(bool(i.duplex)) != m_lastDuplex) {
        m_lastUp = up;
        m_lastBorder = border;
        m_lastDuplex = bool(i.duplex);
        m_layoutName = layoutPictureName(up, i.landscape, i.duplex, border);
        m_layoutPicture->setPixmap(previewIcon(m_layoutName).pixmap(52, 52));
        m_layoutPicture->setAccessibleName(m_layoutName);
        m_borders->setEnabled(up != 1);
    }
    // With one copy the picture stays uncollated even when Collate is checked.
    const bool collated = i.collate && copies > 1;
    if (int(collated) != m_lastCollate || int(m_reverseFlag) != m_lastReverse) {
        m_lastCollate = collated;
        m_lastReverse = m_reverseFlag;
        m_collationName = collationPictureName(collated, m_reverseFlag);
        m_collationPicture->setPixmap(previewIcon(m_collationName).pixmap(64, 30));
        m_collationPicture->setAccessibleName(m_collationName);
    }

    const bool toPrinter = m_printer->isChecked();
    if (!full()) {
        // In single-page mode, the first pass only renames Options to "Copies...", hides
        // everything but the copies box, and resets to one copy. setValue raises valueChanged, but
        // the refresh it calls returns at once under the guard, which is why g.copies is set
        // directly.
        if (m_firstSingle) {
            m_firstSingle = false;
            const int at = m_sheet->indexOf(m_optionsTab);
            if (at >= 0)
                m_sheet->setTabText(at, QStringLiteral("Copies..."));
            for (QWidget *w : {static_cast<QWidget *>(m_collate), static_cast<QWidget *>(m_reverse),
                               static_cast<QWidget *>(m_duplex), static_cast<QWidget *>(m_pageOptions),
                               static_cast<QWidget *>(m_borders), static_cast<QWidget *>(m_layoutPicture),
                               static_cast<QWidget *>(m_collationPicture), static_cast<QWidget *>(m_remain)})
                w->hide();
            g.copies = 1;
            m_copies->setValue(1);
            (i.outputFile.trimmed().isEmpty() ? m_printer : m_file)->setChecked(true);
        }
        m_summary = QStringLiteral(" PRINT SINGLE PAGE");
        // For example, three copies of the page give " PRINT SINGLE PAGE\r\n > 3 COPIES".
        if (g.copies > 1)
            m_summary += QStringLiteral("\r\n > %1 COPIES").arg(g.copies);
    } else {
        const int count = i.printPageCount;
        QString t;
        if (i.markedOnly)
            t += count < 2 ? QStringLiteral(" PRINT SINGLE MARKED PAGE ONLY\r\n")
                           : QStringLiteral(" PRINT %1 MARKED PAGES ONLY\r\n").arg(count);
        else
            t += count < 2 ? QStringLiteral(" PRINT SINGLE PAGE\r\n")
                           : QStringLiteral(" PRINT %1 PAGES\r\n").arg(count);
        // Reverse order is mentioned only when there is more than one page to reverse.
        if (m_reverseFlag && count > 1)
            t += QStringLiteral(" REVERSE PRINT ORDER\r\n");
        if (g.copies > 1) {
            // For a whole report of 5 pages, sent to the printer as 2 collated copies, the summary
            // so far is " PRINT 5 PAGES\r\n 2 COPIES\r\n COLLATED\r\n".
            t += QStringLiteral(" %1").arg(g.copies)
                 + (toPrinter ? QStringLiteral(" COPIES\r\n") : QStringLiteral(" COPIES (NOT SUPPORTED: TO FILE)\r\n"));
            if (toPrinter && count > 1)
                t += i.collate ? QStringLiteral(" COLLATED\r\n") : QStringLiteral(" NON-COLLATED\r\n");
        }
        if (i.duplex && toPrinter)
            t += QStringLiteral(" DUPLEX (print both sides)\r\n");
        // Pages per sheet are mentioned only for the printer, and only when the choice was
        // offered.
        if (toPrinter && up > 1 && m_nUpOffered) {
            t += up == 2 ? QStringLiteral(" 2UP (two pages per page") : QStringLiteral(" 4UP (four pages per page");
            t += border == 1 ? QStringLiteral(" NO BORDER)")
                             : (border == 2 ? QStringLiteral(" BOXED)") : QStringLiteral(" SEPERATED)"));
        }
        m_summary = t;
    }
    QString shown = m_summary;
    // m_summary keeps its CR LF pairs for summary(), while the text box gets plain line feeds.
    shown.remove(QLatin1Char('\r'));
    m_summaryText->setPlainText(shown);

    // Both sides only when the pages do not fit on one side.
    const int count = i.printPageCount;
    // A sheet side holds 1, 2 or 4 pages by up value, so both sides are refused when the pages fit
    // on one side. For example, 4 pages at 4up fit one side, while 3 pages at 2up do not. A count
    // of 0 or 1 always counts as one side.
    const bool oneSide = count == 1 || (up == 1 && count < 2) || (up == 2 && count < 3) || (up == 3 && count < 5);
    if (oneSide) {
        // The session's duplex is cleared as well, so print and the caller see it off.
        i.duplex = 0;
        m_duplex->setChecked(false);
        m_duplex->setEnabled(false);
    } else {
        m_duplex->setEnabled(!i.hideDuplex && !i.callerPrints);
    }
    // Both sides rule out reverse order. Reverse is unchecked under the guard, so the flag is
    // cleared directly.
    if (i.duplex) {
        m_reverseFlag = false;
        m_reverse->setChecked(false);
        m_reverse->setEnabled(false);
    } else {
        m_reverse->setEnabled(!i.hideReverseOrder);
    }
    // Only a whole report is archived, and only with the archive on.
    const int archiveAt = m_sheet->indexOf(m_archiveTab);
    // The Archive tab is removed at most once; after that, indexOf gives -1.
    if (archiveAt >= 0 && (i.noArchive || !full()))
        m_sheet->removeTab(archiveAt);
    // While the Archive tab is shown, its own button is the default, and the print buttons and
    // summary hide.
    if (m_sheet->currentWidget() == m_archiveTab) {
        m_archiveButton->setDefault(true);
        m_printButton->hide();
        m_remain->hide();
        m_select->hide();
        m_summaryText->hide();
    } else if (m_summaryText->isHidden() && !onExport) {
        m_printButton->setDefault(true);
        m_printButton->show();
        m_remain->setVisible(!i.directPrint && full());
        m_select->setVisible(i.offerSelectPrinter);
        m_summaryText->show();
    }
    m_refreshing = false;
}

void DestWindow::archivePages()
{
    // A description is required; without one, focus goes to it and nothing is archived.
    if (m_arcDescription->text().trimmed().isEmpty()) {
        m_arcDescription->setFocus();
        return;
    }
    // The dialog returns to General, with its print buttons, before the archive runs.
    // m_archivedRun keeps the result.
    m_sheet->setCurrentIndex(0);
    refresh();
    m_archivedRun = QVR_ARCHIVEREPORT(m_s, m_pages, m_arcDescription->text(), m_arcComments->toPlainText(), 0, 1);
}

void DestWindow::chooseFile()
{
    FileRequest request;
    request.mode = FileRequest::SaveFile;
    request.title = QStringLiteral("Print to File");
    request.filters = QStringLiteral("Print Files (*.pdf *.prn);;All Files (*)");
    request.start = m_fileEntry->text();
    request.asker = this;
    const QString name = dialogs().file(request);
    // The File option is chosen even when the chooser is cancelled, and a cancel also resets the
    // reply.
    m_file->setChecked(true);
    if (!name.isEmpty()) {
        // The chosen name goes through previewPath into both the entry and the session, and focus
        // moves to Print so Enter prints.
        m_fileEntry->setText(previewPath(name));
        m_s.internal.outputFile = m_fileEntry->text();
        m_printButton->setFocus();
    } else {
        m_reply = DestinationReply();
    }
}

void DestWindow::print(bool remain)
{
    InternalGroup &i = m_s.internal;
    PreviewSettings &g = m_s.global;
    // Order, pages per sheet and border are stored only for a whole report. In single-page mode
    // the session keeps its values.
    if (full()) {
        i.forwardOrder = m_reverseFlag ? 0 : 1;
        g.pagesPerSheet = quint8(upCount());
        g.sheetBorder = quint8(borderType());
    }
    i.outputFile = m_fileEntry->text();
    // If File is chosen but no name is given, the chooser opens instead and the dialog stays open,
    // so Print must be pressed again.
    if (m_file->isChecked() && i.outputFile.trimmed().isEmpty()) {
        m_reply = DestinationReply();
        chooseFile();
        return;
    }
    m_reply.cancelled = false;
    m_reply.copies = g.copies;
    m_reply.remain = remain;
    m_reply.toFile = m_file->isChecked();
    // The file name is trimmed and passed through previewPath. It is left empty when printing to
    // the printer.
    m_reply.fileName = m_reply.toFile ? previewPath(i.outputFile.trimmed()) : QString();
    // accept ends exec in QVR_REDIRECT, which then returns this reply.
    accept();
}

void DestWindow::buildExportTab()
{
    m_exportTab = new QWidget;
    m_exportTab->setAccessibleName(QStringLiteral("Export"));
    auto *el = new QVBoxLayout(m_exportTab);
    m_exportAppend = new QCheckBox(QStringLiteral(" Append to existing export file? "), m_exportTab);
    m_exportAppend->setAccessibleName(QStringLiteral("Append to existing export file?"));
    // The box is seeded from the session before its handler is connected, so seeding writes
    // nothing back.
    m_exportAppend->setChecked(m_s.internal.exportAppends);
    el->addWidget(m_exportAppend);
    auto *row = new QHBoxLayout;
    m_exportFile = new QLineEdit(m_exportTab);
    m_exportFile->setAccessibleName(QStringLiteral("Export file name"));
    m_exportFileButton = new QPushButton(QStringLiteral("File"), m_exportTab);
    m_exportFileButton->setAccessibleName(QStringLiteral("Select the export file"));
    m_exportFileButton->setToolTip(QStringLiteral("Select the export file"));
    row->addWidget(m_exportFile, 1);
    row->addWidget(m_exportFileButton);
    el->addLayout(row);
    m_exportButton = new QPushButton(QStringLiteral("Export Report"), m_exportTab);
    m_exportButton->setAccessibleName(QStringLiteral("Export Report"));
    m_exportButton->setEnabled(false);
    el->addWidget(m_exportButton, 0, Qt::AlignLeft);
    el->addStretch();
    m_sheet->addTab(m_exportTab, QStringLiteral("Export"));

    connect(m_exportAppend, &QCheckBox::toggled, this, [this](bool on) { m_s.internal.exportAppends = on; });
    // textEdited fires only for typing, not for setText, so chooseExportFile enables the button
    // itself.
    connect(m_exportFile, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_exportButton->setEnabled(!t.trimmed().isEmpty()); });
    connect(m_exportFileButton, &QPushButton::clicked, this, &DestWindow::chooseExportFile);
    connect(m_exportButton, &QPushButton::clicked, this, &DestWindow::exportReport);
}

void DestWindow::showPrintButtons(bool shown)
{
    const InternalGroup &i = m_s.internal;
    m_printButton->setVisible(shown);
    m_summaryText->setVisible(shown);
    m_select->setVisible(shown && i.offerSelectPrinter);
    m_remain->setVisible(shown && !i.directPrint && full());
    // The default button moves between Print and Export Report.
    m_printButton->setDefault(shown);
    m_exportButton->setDefault(!shown);
}

void DestWindow::chooseExportFile()
{
    FileRequest request;
    // Appending picks an existing file; a new export may name a new one.
    request.mode = m_exportAppend->isChecked() ? FileRequest::OpenFile : FileRequest::SaveFile;
    request.title = QStringLiteral("Export to File");
    request.filters = QStringLiteral("Text Files (*.txt);;All Files (*)");
    request.start = m_exportFile->text();
    request.asker = this;
    const QString name = dialogs().file(request);
    // A cancelled chooser leaves the entry as it was.
    if (name.isEmpty())
        return;
    m_exportFile->setText(previewPath(name));
    m_exportButton->setEnabled(true);
    m_exportButton->setFocus();
}

void DestWindow::exportReport()
{
    // The name is read before the tab switch below, because that switch's handler clears the entry
    // and disables Export.
    const QString name = previewPath(m_exportFile->text().trimmed());
    if (name.isEmpty())
        return;
    // Back to the General tab, which shows the print buttons again.
    m_sheet->setCurrentIndex(0);
    showPrintButtons(true);
    PreviewSettings &g = m_s.global;
    const QString split = PreviewSession::QVR_SPLITFILE(name);
    // The split text is taken as folder, bar, file. For example, "dir|a.txt" gives folder "dir"
    // and file "a.txt"; with no bar, the whole text is the file and the folder is empty.
    const qsizetype bar = split.indexOf(QLatin1Char('|'));
    const QString folder = bar < 0 ? QString() : split.left(bar);
    const QString file = bar < 0 ? split : split.mid(bar + 1);
    // Zero corrections are replaced by 500 and 10 and kept in the session, so later exports use
    // them too.
    if (g.exportColumnCorrection == 0)
        g.exportColumnCorrection = 500;
    if (g.exportRowCorrection == 0)
        g.exportRowCorrection = 10;
    m_s.internal.exportAppends = m_exportAppend->isChecked();
    QVR_EXPORTASCII2(m_s, m_pages, file, folder, g.exportColumnCorrection, g.exportRowCorrection, g.exportPageSeparator,
                     1);
}

void DestWindow::selectPrinter()
{
    // If printer setup is cancelled, everything is left as it was.
    if (!dialogs().printSetup(&GlobalPrinter::instance().printer(), this))
        return;
    InternalGroup &i = m_s.internal;
    GlobalPrinter &gp = GlobalPrinter::instance();
    i.printerName = gp.printerInUse();
    i.printerPort = gp.port();
    // A printer set up to print to file hands over its output file, and the File option is chosen.
    if (gp.printToFile()) {
        i.outputFile = gp.outputFile();
        m_fileEntry->setText(i.outputFile);
        m_file->setChecked(true);
    }
    m_printerText = i.printerName.trimmed() + QStringLiteral(" on ") + i.printerPort;
    m_printerLabel->setText(m_printerText);
    // printerChanged marks in the session that the printer was changed here.
    i.printerChanged = 1;
    m_printButton->setFocus();
}

DestinationReply QVR_REDIRECT(PreviewSession &s, PreviewPageQueue &pages)
{
    // exec blocks until the dialog closes. After Print, the reply holds the choice; after Cancel,
    // it is the one reset by showSettings or chooseFile.
    DestWindow window(s, pages);
    window.exec();
    return window.reply();
}
