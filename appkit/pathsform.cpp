#include "dictionary/dictionary.h"
#include "framework/dialogservice.h"
#include "framework/pictureentry.h"
#include "framework/updateform.h"
#include "framework/windowcontrols.h"
#include "pathswindows.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// "Update Form for Paths": a folder and its description. The folder is
// checked when the user leaves its entry (but not for Cancel) and again on
// OK: a missing folder is offered for creation ("Path Not Found"); declined,
// a folder dialog lets the user choose another, and cancelling that blanks
// the path. Paths are kept absolute (typedDataPath: "~" is the home
// folder, another relative path is taken from the start-up folder) and end
// with "/".
class PathsFormWindow : public UpdateForm
{
public:
    PathsFormWindow(int request, const Record &record)
        : UpdateForm(QStringLiteral("OpenPathsForm"), PathsAccess, PathsRelations, request, record)
    {
        setWindowTitle(QStringLiteral("Update Form for Paths"));
        setTitles(QStringLiteral("Path Will Be Added"), QStringLiteral("Path Will Be Changed"));
        setHelpKeyword(QStringLiteral("~Browse_Path_Management"));

        auto *pathPrompt = new QLabel(QStringLiteral("Path Name"));
        // The field keeps 255 characters; the entry takes whatever is typed
        // or pasted whole, so that a longer path is refused as it is
        // (keptWhole()), never cut to a folder that was not meant.
        m_path = bindEntry(new PictureEntry(QStringLiteral("@s32767")), PAT::PathName, pathPrompt);
        m_path->setToolTip(QStringLiteral("Path Name"));
        m_path->setMinimumWidth(m_path->fontMetrics().averageCharWidth() * 50);
        m_browse = makeButton(QStringLiteral("..."), QStringLiteral("Choose Path Dialog"));
        m_browse->setAccessibleName(QStringLiteral("Choose Path Dialog"));
        m_browse->setFixedWidth(m_browse->fontMetrics().horizontalAdvance(QStringLiteral("......")) + 12);
        auto *descPrompt = new QLabel(QStringLiteral("Path Description"));
        m_desc = bindEntry(new PictureEntry(QStringLiteral("@s40")), PAT::PathDesc, descPrompt);

        auto *grid = new QGridLayout;
        grid->addWidget(pathPrompt, 0, 0);
        grid->addWidget(m_path, 0, 1);
        grid->addWidget(m_browse, 0, 2);
        grid->addWidget(descPrompt, 1, 0);
        grid->addWidget(m_desc, 1, 1);
        auto *layout = new QVBoxLayout(this);
        layout->addLayout(grid);
        layout->addLayout(
            addStandardButtons(QStringLiteral("Save record and exit"), QStringLiteral("Cancel changes and exit")));

        connect(m_path, &QLineEdit::textEdited, this, [this] { m_pathChanged = true; });
        connect(m_path, &QLineEdit::editingFinished, this, [this] {
            // Leaving for Cancel checks nothing: the user is giving up.
            if (m_pathChanged && QApplication::focusWidget() != cancelButton() && !isClosed())
                checkPath();
        });
        connect(m_browse, &QPushButton::clicked, this, &PathsFormWindow::choosePath);
    }

    PictureEntry *pathEntry() const { return m_path; }

protected:
    bool validateRecord() override
    {
        if (m_pathChanged && !checkPath())
            return false;
        if (!keptWhole(typedDataPath(m_path->storedValue())))
            return false;
        record().setText(PAT::PathName, typedDataPath(m_path->storedValue()));
        if (!requireField(PAT::PathName, QStringLiteral("Blank Path Name"),
                          QStringLiteral("Please type the folder of the path, or choose one with the \"...\" button.")))
            return false;
        if (!requireField(PAT::PathDesc, QStringLiteral("Blank Path Description"),
                          QStringLiteral("Please type a description of the path.|"
                                         "A path without a description would be saved but never listed.")))
            return false;
        // A folder removed since the path was stored is made again.
        if (CheckPathExists(record().text(PAT::PathName), 0) == PathCheck::Failed) {
            m_path->setFocus();
            return false;
        }
        m_path->setStoredValue(record().text(PAT::PathName));
        return true;
    }

private:
    // Whether `path` fits the path's field whole; else says so, with the
    // focus on the path, and nothing is made or stored under a cut name.
    bool keptWhole(const QString &path)
    {
        const int width = record().def()->fields.at(PAT::PathName).size;
        if (path.size() <= width)
            return true;
        showMessage(QStringLiteral("Path Too Long"),
                    QStringLiteral("The path is %1 characters long (with its closing \"/\"), but a data path may "
                                   "have at most %2, so it cannot be kept whole; nothing was made or saved.|Please "
                                   "choose a folder with a shorter path.")
                        .arg(path.size())
                        .arg(width),
                    MessageIcon::Exclamation, this);
        m_path->setFocus();
        return false;
    }

    // The check of a typed path. False when the form must stay where it is.
    bool checkPath()
    {
        // Refused again on OK until it is changed.
        m_pathChanged = !keptWhole(typedDataPath(m_path->text()));
        if (m_pathChanged)
            return false;
        if (!m_path->updateFromScreen()) {
            m_path->setFocus();
            return false;
        }
        const QString typed = m_path->storedValue();
        const QString path = typedDataPath(typed);
        if (path.isEmpty())
            return true; // refused on OK
        switch (CheckPathExists(path, 1, typed)) {
        case PathCheck::Exists:
        case PathCheck::Created: m_path->setStoredValue(path); return true;
        case PathCheck::Failed: m_path->setFocus(); return false;
        case PathCheck::Declined: break;
        }
        FileRequest ask;
        ask.mode = FileRequest::Folder;
        ask.title = QStringLiteral("Choose Path");
        ask.start = m_checkFolder.isEmpty() ? startupFolder() : m_checkFolder;
        ask.asker = this;
        const QString chosen = dialogs().file(ask);
        if (chosen.isEmpty()) {
            m_path->setStoredValue(QString());
            m_path->setFocus();
            return false;
        }
        m_checkFolder = chosen;
        m_path->setStoredValue(typedDataPath(chosen));
        return keptWhole(typedDataPath(chosen));
    }

    // The "..." button: a folder dialog from the folder last chosen with it.
    void choosePath()
    {
        const QString typed = m_path->updateFromScreen() ? typedDataPath(m_path->storedValue()) : QString();
        FileRequest ask;
        ask.mode = FileRequest::Folder;
        ask.title = QStringLiteral("Choose Path");
        ask.start = !typed.isEmpty() && QFileInfo(typed).isDir() ? typed
                    : m_buttonFolder.isEmpty()                   ? startupFolder()
                                                                 : m_buttonFolder;
        ask.asker = this;
        const QString chosen = dialogs().file(ask);
        if (!chosen.isEmpty()) {
            m_buttonFolder = chosen;
            m_path->changeStoredValue(typedDataPath(chosen));
            m_pathChanged = false;
            if (!keptWhole(typedDataPath(chosen)))
                return;
        }
        m_path->setFocus();
    }

    PictureEntry *m_path;
    PictureEntry *m_desc;
    QPushButton *m_browse;
    bool m_pathChanged = false;
    QString m_checkFolder;  // where the check's folder dialog starts
    QString m_buttonFolder; // where the "..." button's dialog starts
};

} // namespace

ProcedureWindow *OpenPathsForm(int request, const Record &record) { return new PathsFormWindow(request, record); }
