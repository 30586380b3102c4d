#include "printingwindow.h"

#include "pvbase/previewicons.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

PrintingWindow::PrintingWindow(PreviewSession &s, const QString &title)
    : QWidget(nullptr, Qt::Dialog)
    , m_session(s)
{
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose, false);
    InternalGroup &i = s.internal;
    if (i.printingLine1.isEmpty())
        i.printingLine1 = s.text(QStringLiteral("WindowPrompts"), QStringLiteral("PreparingReport"),
                                 QStringLiteral("Preparing Report"));
    if (i.printingLine2.isEmpty())
        i.printingLine2 = s.text(QStringLiteral("WindowPrompts"), QStringLiteral("ReportCancelled"),
                                 QStringLiteral("REPORT  CANCELLED"));
    if (i.printingCounter.isEmpty())
        i.printingCounter
            = s.text(QStringLiteral("WindowPrompts"), QStringLiteral("PrintingPage"), QStringLiteral("Printing Page"));

    m_icon = new QLabel(this);
    m_icon->setAccessibleName(QStringLiteral("Printer"));
    m_sheetPicture = new QLabel(this);
    m_sheetPicture->hide();
    m_title = new QLabel(i.printingLine1.trimmed(), this);
    m_status = new QLabel(this);
    m_status->hide();
    m_cancelledText = new QLabel(i.printingLine2.trimmed(), this);
    m_cancelledText->hide();
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setAccessibleName(title);
    m_second = new QProgressBar(this);
    m_second->setRange(0, 100);
    m_second->setTextVisible(false);
    m_second->setAccessibleName(i.printingCounter.trimmed());
    m_second->hide();
    m_cancel = new QPushButton(s.buttonText.CANCEL, this);
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_cancel->setEnabled(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        emit cancelRequested();
    });

    auto *top = new QHBoxLayout;
    top->addWidget(m_icon);
    top->addWidget(m_sheetPicture);
    auto *texts = new QVBoxLayout;
    texts->addWidget(m_title);
    texts->addWidget(m_status);
    texts->addWidget(m_cancelledText);
    top->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_bar);
    layout->addWidget(m_second);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    setToFile(false);
}

void PrintingWindow::showNow()
{
    show();
    QCoreApplication::processEvents();
}

void PrintingWindow::setToFile(bool toFile)
{
    m_icon->setPixmap(previewIcon(toFile ? u"~PV_2FILE.ICO" : u"PV_PRINT.ICO").pixmap(32));
    m_icon->setAccessibleName(toFile ? QStringLiteral("Printing to a file") : QStringLiteral("Printer"));
}

void PrintingWindow::setSheetPicture(int perSheet, bool landscape)
{
    const QString name = sheetPictureName(perSheet, landscape);
    m_sheetPicture->setPixmap(previewIcon(name).pixmap(32, 32));
    m_sheetPicture->setAccessibleName(name);
    m_sheetPicture->setToolTip(perSheet == 2 ? QStringLiteral("2 pages per sheet")
                                             : QStringLiteral("4 pages per sheet"));
    m_sheetPicture->show();
}

void PrintingWindow::setCancelEnabled(bool on) { m_cancel->setEnabled(on); }
void PrintingWindow::setAnimated(bool on)
{
    m_second->setVisible(on);
    if (on)
        m_second->setValue(1);
}

void PrintingWindow::advanceAnimation()
{
    if (!m_second->isVisible())
        return;
    const int v = m_second->value() + 10;
    m_second->setValue(v > 100 ? 1 : v);
}

void PrintingWindow::setProgress(int percent) { m_bar->setValue(qBound(0, percent, 100)); }

void PrintingWindow::startPrinting()
{
    m_title->hide();
    m_status->show();
}

void PrintingWindow::setStatus(int pageNo)
{
    m_status->setText(m_session.internal.printingCounter.trimmed() + QStringLiteral(": ") + QString::number(pageNo));
}

void PrintingWindow::showCancelled()
{
    m_title->hide();
    m_status->hide();
    m_cancelledText->show();
}

void PrintingWindow::closeEvent(QCloseEvent *event)
{
    // Closing the window while pages print asks to stop, like Cancel.
    if (m_cancel->isEnabled() && !m_cancelled) {
        m_cancelled = true;
        emit cancelRequested();
    }
    QWidget::closeEvent(event);
}

void PrintingWindow::finish()
{
    m_cancel->setEnabled(false);
    close();
}
