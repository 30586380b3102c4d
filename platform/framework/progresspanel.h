#pragma once

#include "framework/framework_export.h"

#include <QIcon>
#include <QList>
#include <QWidget>

class JobRunner;
class QLabel;
class QProgressBar;
class QPushButton;
class ValueLabel;

// What a value line of a progress panel shows when the panel follows a
// runner or is told how far the work is.
enum class ProgressFeed {
    None,    // only what the window sets itself
    Text,    // the work's text, when it says one
    Count,   // the work's own count (records, pages), through the line's format
    Percent, // the bar's value, through the line's format
};

// The look of a progress panel, given as data by the window that shows it,
// from top to bottom: pictures with the lines above the bar beside them,
// the bar, a second bar, the lines below the bar, and Cancel.
struct ProgressLook
{
    struct Line
    {
        QString name = {};        // the caption screen readers hear with the value
        QString prompt = {};      // a prompt shown left of the value ("Action :")
        QString value = {};       // shown at first
        Qt::Alignment align = {}; // of the value within the line
        int minimumWidth = 0;
        bool selectable = false; // the value can be selected with the mouse
        bool shown = true;       // false: hidden until the window shows it
        ProgressFeed feed = ProgressFeed::None;
        QString format = QStringLiteral("%1"); // a count or percentage as %1 ("%1% Complete")
        QString lead = {};                     // shown as it stands before the formatted value (a user's prompt)
    };
    struct Bar
    {
        QString name = {}; // the accessible name; a bar without one is left out
        QString prompt = {};
        bool textVisible = true; // the percentage drawn in the bar
        int minimumWidth = 0;
        bool shown = true;
    };
    struct Picture
    {
        QString name = {}; // the accessible name
        bool shown = true;
    };
    struct Cancel
    {
        QString caption = {}; // no Cancel button when blank
        QString name = {};    // the accessible name; the caption without '&' when blank
        QString tip = {};
        QIcon icon = {};
        Qt::Alignment align = Qt::AlignHCenter; // none: the whole width
        bool shown = true;
        bool enabled = true;
        bool autoDefault = true;
    };

    QList<Picture> pictures;
    QList<Line> above;
    Bar bar;
    Bar secondBar; // moves on its own (advanceSecondBar()); no percentage drawn
    QList<Line> below;
    Cancel cancel;
};

// The body of every progress window: built once from its look, then told
// how far the work is. Each window keeps its own frame, title, behaviour
// and responses; the panel draws the values, and a window that runs its
// work on a JobRunner hands the runner to follow().
//
// The panel lays out its rows in a grid without margins of its own: a
// prompt column when any row has a prompt, and the values beside it.
class FRAMEWORK_EXPORT ProgressPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressPanel(const ProgressLook &look, QWidget *parent = nullptr);

    // The lines in the order of the look: those above the bar first.
    ValueLabel *line(int index) const { return m_lines.value(index); }
    QLabel *picture(int index) const { return m_pictures.value(index); }
    // Null when the look has none.
    QProgressBar *bar() const { return m_bar; }
    QProgressBar *secondBar() const { return m_second; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Sets the bar to `percent` (held to 0..100); work that cannot say how
    // far it is passes a negative value, which steps the bar on one, round
    // and round. The percentage lines show the bar's value.
    void setProgress(int percent);
    // Shows `text` in the text lines.
    void setText(const QString &text);
    // Shows `count` in the count lines.
    void setCount(qint64 count);
    // Moves the second bar on a tenth, from the end back to the start.
    void advanceSecondBar();
    // Shows the progress `runner`'s work reports (bar, percentage, count and
    // a text that is not blank) while the panel lives.
    void follow(JobRunner &runner);
    // The work is over: the bar at 100 and Cancel disabled (a click now
    // could stop nothing).
    void showDone();

private:
    void showLines(ProgressFeed feed, const QString &value);

    QList<QLabel *> m_pictures;
    QList<ValueLabel *> m_lines;
    QList<ProgressFeed> m_feeds;
    QList<QString> m_formats;
    QList<QString> m_leads;
    QProgressBar *m_bar = nullptr;
    QProgressBar *m_second = nullptr;
    QPushButton *m_cancel = nullptr;
};
