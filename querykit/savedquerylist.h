#pragma once

// The list of the saved queries of one class: select, join, change, insert
// or delete a query. It ends with the code of the button pressed as its
// response (1 Select, 30 AND Join, 40 OR Join, 100 Insert, 200 Change, 2
// Close or closed) and leaves the chosen query, read again from the store,
// in the current query buffer (QueryStore::query()) and the code in
// QwResponse.
//
// The list is read again around its highlighted query whenever the window
// gets the focus back (its subwindow or the frame is activated) or is
// resized, so that queries another station added or deleted enter or leave
// it. A read that fails is told ("... Returning to previous window.") and
// the list closes with 2; so does Select, a join or Change on a query that
// can no longer be read.

#include "framework/procedurewindow.h"

#include <QList>

class QPushButton;
class QTreeWidget;

namespace SavedQueryCode {
enum : int { Run = 1, Close = 2, AndJoin = 30, OrJoin = 40, New = 100, Change = 200 };
}

class SavedQueryList : public ProcedureWindow
{
public:
    // `selecting`: opened by the wizard to choose a query (Select shown).
    // The join buttons show when `allowJoin` and not `noJoin`.
    SavedQueryList(bool allowJoin, bool noJoin, const QString &className, bool selecting);

protected:
    int init() override;
    int shutdown() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Reads the queries of the class and highlights `around` when it is
    // still listed, else the first query after its place in description
    // order, else the last one. False after a failed read (told to the
    // user); the list is then empty.
    bool reload(const Record &around);
    // Reloads around the highlighted query once the events at hand are
    // handled (several causes in a row read once); a failed read closes
    // the list with 2.
    void reloadLater();
    // The highlighted row's query (a blank record when none).
    Record highlighted() const;
    // True (with a beep) when a reload moved the highlight off a query that
    // left the list and the user has not moved it since; the next Select,
    // join, Change or Delete acts on what the user then sees.
    bool highlightUnseen();
    // Loads the highlighted query into the current query buffer.
    void highlight();
    void close(int code);
    void deleteQuery();
    void popupMenu(const QPoint &at);

    QString m_className;
    bool m_selecting;
    bool m_inUse = false;
    bool m_reloadPending = false;
    bool m_deleting = false;
    bool m_watchingSub = false;
    // A reload moved the highlight off a query that left the list, and the
    // user has not moved it since.
    bool m_highlightMoved = false;
    QList<Record> m_rows;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_select = nullptr;
    QPushButton *m_andJoin = nullptr;
    QPushButton *m_orJoin = nullptr;
    QPushButton *m_insert = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_close = nullptr;
};
