#pragma once

#include "framework/framework_export.h"

#include "procedurewindow.h"

#include <QPointer>

class BrowseList;
class FileAccess;
class FileRelations;
class QAbstractButton;

// The window around one browse list (BrowseList). It opens the list's file
// through the file's relation object when it opens, reads the first page,
// and closes the file when it ends. Called with RequestSelect it is a pick
// list: the Select button shows, the Close button reads "Cancel", Select
// (Enter, a double click, the popup's "&Select") ends it with
// ResponseCompleted and the highlighted record handed back (handBack());
// every other ending gives ResponseCancelled.
//
// A browse is a subclass that builds its controls in its constructor,
// configures list() (see BrowseList) and places list()->view() in its
// layout. Its `request` is the caller's (RequestSelect for a pick list,
// RequestNone when started from the frame).
class FRAMEWORK_EXPORT BrowseWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    // `file` and `relations` are not owned; `relations` may be null (the file
    // is then opened through `file`).
    BrowseWindow(const QString &procedureName, FileAccess *file, FileRelations *relations, int request,
                 QWidget *parent = nullptr);
    ~BrowseWindow() override;

    BrowseList *list() const { return m_list; }
    bool isSelectMode() const { return request() == RequestSelect; }
    // The window's Close button: ends the window with ResponseCancelled; in a
    // pick list it reads "Cancel".
    void setCloseButton(QAbstractButton *button);

protected:
    int init() override;
    int shutdown() override;

private:
    FileAccess *m_file;
    FileRelations *m_relations;
    BrowseList *m_list;
    QPointer<QAbstractButton> m_closeButton;
    bool m_fileOpen = false;
};
