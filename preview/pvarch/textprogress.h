#pragma once

#include <QDialog>

class QProgressBar;
class QPushButton;

// The small window that long page-text work shows ("Searching for Text",
// "Renumbering Pages", "Exporting Pages"): a progress bar from 0 to 100 and,
// where the work may stop half-way, Cancel (Esc or closing the window do
// the same). Application-modal; the work lets events run through
// setProgress(), where a cancel request is heard.
class TextProgressWindow : public QDialog
{
    Q_OBJECT
public:
    TextProgressWindow(const QString &title, bool cancellable);

    // Shows the value and lets waiting events run (a Cancel click among them).
    void setProgress(int percent);
    bool cancelled() const { return m_cancelled; }

    QProgressBar *progressBar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancel; }

    // A window for the current application, or none where no widgets can
    // be shown (a program without a widget application).
    static TextProgressWindow *open(const QString &title, bool cancellable);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_cancellable = false;
    bool m_cancelled = false;
    bool m_finishing = false;

    friend class TextProgressCloser;
};

// Closes a progress window when the work is over, however it ends.
class TextProgressCloser
{
public:
    explicit TextProgressCloser(TextProgressWindow *w) : m_w(w) {}
    ~TextProgressCloser();
    TextProgressCloser(const TextProgressCloser &) = delete;
    TextProgressCloser &operator=(const TextProgressCloser &) = delete;

private:
    TextProgressWindow *m_w;
};
