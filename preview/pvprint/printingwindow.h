#pragma once

#include "pvbase/pvbase.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The "Printing" window: an icon, the title line, the page counter, the
// cancelled line, the progress bar, a second bar that moves while many
// pages print, and Cancel. Application-modal while it is shown.
class PrintingWindow : public QWidget
{
    Q_OBJECT
public:
    PrintingWindow(PreviewSession &s, const QString &title);

    void showNow();
    void setToFile(bool toFile);
    // Shows the picture of a 2-up or 4-up sheet (landscape or portrait).
    void setSheetPicture(int perSheet, bool landscape);
    QLabel *sheetPicture() const { return m_sheetPicture; }
    void setCancelEnabled(bool on);
    void setAnimated(bool on);
    void advanceAnimation();
    void setProgress(int percent);
    void startPrinting(); // the title line gives way to the page counter
    void setStatus(int pageNo);
    void showCancelled();
    // Closes the window once the work is over (no cancel request).
    void finish();
    bool cancelled() const { return m_cancelled; }

    QPushButton *cancelButton() const { return m_cancel; }
    QProgressBar *progressBar() const { return m_bar; }
    QProgressBar *secondBar() const { return m_second; }
    QLabel *statusText() const { return m_status; }

signals:
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    PreviewSession &m_session;
    QLabel *m_icon = nullptr;
    QLabel *m_sheetPicture = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_cancelledText = nullptr;
    QProgressBar *m_bar = nullptr;
    QProgressBar *m_second = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_cancelled = false;
    bool m_done = false;
};
