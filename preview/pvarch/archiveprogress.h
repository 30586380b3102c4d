#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The small progress window of the archive's long operations: an optional
// text line ("3/12"), a bar from 0 to 100 and an optional Cancel. The work
// runs in the caller's loop and calls step() between pieces, which lets the
// window paint and answer Cancel and its close box. Application-modal while
// shown; a window made with `shown` false stays hidden and only counts.
class ArchiveProgress : public QDialog
{
    Q_OBJECT
public:
    ArchiveProgress(const QString &title, bool withText, const QString &cancelText, bool shown,
                    QWidget *parent = nullptr);

    void setProgress(int percent);
    void setText(const QString &text);
    // Lets events run; false once Cancel or the close box was used.
    bool step();
    bool cancelled() const { return m_cancelled; }
    // At the end: the bar stays at 100 for a moment before the window goes.
    void finish();

    QProgressBar *bar() const { return m_bar; }
    QLabel *text() const { return m_text; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QLabel *m_text = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_cancelled = false;
    bool m_shown = false;
};
