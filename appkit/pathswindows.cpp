#include "pathswindows.h"

#include "appkit/queryfields.h"
#include "dictionary/dictionary.h"
#include "framework/accessibility.h"
#include "framework/browselist.h"
#include "framework/browselocator.h"
#include "framework/browseview.h"
#include "framework/browsewindow.h"
#include "framework/dialogservice.h"
#include "framework/drawnicons.h"
#include "framework/valuelabel.h"
#include "framework/windowcontrols.h"
#include "framework/windowhost.h"
#include "querykit/querykit.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <pwd.h>
#include <unistd.h>

// The help page of the path windows lives in this static library.
static void initPathsHelp()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(pathshelp);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

const QString pathsHelp = QStringLiteral("~Browse_Path_Management");

// The query library's field list of the class "Paths": path name and
// description, as every queryable browse hands its fields over.
void preparePathQueryFields()
{
    KVQW_FIELDSQUEUE fields;
    qint32 error = 0;
    KV_ADDFIELDSQUEUEDATA(fields, error, pathsQueryFields());
    KV_INITFIELDSQUEUE(fields, QStringLiteral("Paths"));
}

class PathsTableWindow : public BrowseWindow
{
public:
    PathsTableWindow(const PathsTableSetup &setup, const QString &offered)
        : BrowseWindow(QStringLiteral("OpenPathsTable"), PathsAccess, PathsRelations, RequestNone)
        , m_setup(setup)
        , m_offered(offered)
    {
        initPathsHelp();
        setWindowTitle(m_setup.title);
        setHelpKeyword(pathsHelp);
        BrowseList *l = list();
        l->view()->setAccessibleName(QStringLiteral("Paths"));

        auto *locatorPrompt = new QLabel(m_setup.locatorPrompt);
        m_locator = new ValueLabel(m_setup.locatorPrompt);
        m_locator->setFrameShape(QFrame::Panel);
        m_locator->setFrameShadow(QFrame::Sunken);
        m_locator->setMinimumWidth(m_locator->fontMetrics().averageCharWidth() * 42);
        auto *must
            = new QLabel(QStringLiteral("You Must Choose/Create a Valid Path Before Running Program. Refer to Help!"));
        QFont bold = must->font();
        bold.setBold(true);
        must->setFont(bold);
        m_select = makeButton(QStringLiteral("&Select Path"));
        m_select->setIcon(drawnIcon(u"chgdir2.ico"));
        m_new = makeButton(QStringLiteral("&New"), QStringLiteral("Add a Path"));
        m_modify = makeButton(QStringLiteral("&Modify"), QStringLiteral("Modify a Path"));
        m_delete = makeButton(QStringLiteral("&Delete"), QStringLiteral("Delete a Path"));
        m_copy = makeButton(QStringLiteral("C&opy"), m_setup.copyTip);
        auto *note = new QLabel(QStringLiteral(
            "This is a powerful feature in the program enabling you to easily view data in multiple directories. "
            "If this is your first time running the program, please click on help button."));
        note->setWordWrap(true);
        auto *help = makeHelpButton();

        auto *layout = new QVBoxLayout(this);
        auto *top = new QHBoxLayout;
        top->addWidget(locatorPrompt);
        top->addWidget(m_locator);
        top->addStretch(1);
        layout->addLayout(top);
        layout->addWidget(must);
        layout->addWidget(l->view(), 1);
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(m_select);
        buttons->addStretch(1);
        for (QPushButton *b : {m_new, m_modify, m_delete, m_copy})
            buttons->addWidget(b);
        layout->addLayout(buttons);
        auto *bottom = new QHBoxLayout;
        bottom->addWidget(note, 1);
        bottom->addWidget(help);
        layout->addLayout(bottom);
        // The list joined the window first (the browse made it); what
        // stands above it comes before it for a screen reader, as on the
        // screen.
        for (QWidget *above : std::initializer_list<QWidget *>{locatorPrompt, m_locator, must})
            above->stackUnder(l->view());

        l->setFormat(QStringLiteral("163L(2)|M~Path Description~@s40@1020L(2)~Path Name~@s255@"));
        l->addField(PAT::PathDesc);
        l->addField(PAT::PathName);
        l->addField(PAT::ID);
        auto *locator = new FilterTextLocator(PAT::PathDesc);
        locator->setDisplay(m_locator);
        l->addSortOrder(PAT::BY_DESCRIPTION, locator);
        l->setInsertButton(m_new);
        l->setChangeButton(m_modify);
        l->setDeleteButton(m_delete);
        l->addPopupItem(QStringLiteral("Copy with &Edit"), [l] { l->copyWithEdit(); });
        // Both copies open the insert form with the path and a blank
        // description: the description key is unique.
        l->setCopyButton(m_copy);
        l->setPrimeRecord([](Record &r, bool copied) {
            if (copied)
                r.setText(PAT::PathDesc, u"");
        });
        l->setUpdateProcedure([](int request, const Record &r) { return OpenPathsForm(request, r); });
        connect(m_select, &QPushButton::clicked, this, &PathsTableWindow::selectPath);
        connect(help, &QPushButton::clicked, this, &ProcedureWindow::showHelp);
        resize(620, 380);
    }

protected:
    int init() override
    {
        // Registering the field list touches the query store in the data
        // path; without a data path, or with one whose folder has gone since
        // it was chosen, there is nowhere to keep it.
        if (!dataPath().isEmpty() && QFileInfo(dataPath()).isDir())
            preparePathQueryFields();
        const int outcome = BrowseWindow::init();
        if (outcome != OutcomeProceed)
            return outcome;
        // The path offered (the one the program's INI file remembers) or
        // else the path in use is highlighted.
        const QString shown = m_offered.isEmpty() ? dataPath() : m_offered;
        if (!shown.isEmpty()) {
            Record wanted(&pathsDef());
            wanted.setText(PAT::PathName, shown);
            Record found;
            if (PathsAccess->tryFetch(PAT::BY_PATH, wanted, found) == StoreCode::Ok)
                list()->resetAround(found);
        }
        return OutcomeProceed;
    }

    bool queryClose(CloseReason reason) override
    {
        // Only "&Select Path" and the program's close-down end the table.
        return reason != CloseReason::User;
    }

    int shutdown() override
    {
        BrowseWindow::shutdown();
        if (response() == ResponseCompleted) {
            QString path = handBack().text(PAT::PathName);
            setDataPath(path);
            SetDataFileNames();
            if (!path.endsWith(u'/'))
                path += u'/';
            if (m_setup.selected)
                m_setup.selected(path);
        }
        return OutcomeProceed;
    }

private:
    void selectPath()
    {
        const Record chosen = list()->currentRecord();
        if (chosen.isNull() || chosen.isBlank(PAT::PathName)) {
            tell(QStringLiteral("Exit Alert!"),
                 QStringLiteral(
                     "Your path name is blank.  Please select a path (use INSERT to add one, if necessary)."));
            return;
        }
        // A folder that is gone (a stick not plugged in, a share not
        // mounted) is no data path: the data files could be neither opened
        // nor made there. The user may have it made; otherwise the table stays.
        const PathCheck folder = CheckPathExists(chosen.text(PAT::PathName), 1);
        if (folder != PathCheck::Exists && folder != PathCheck::Created)
            return;
        setHandBack(chosen);
        finish(ResponseCompleted);
    }

    PathsTableSetup m_setup;
    QString m_offered;
    ValueLabel *m_locator;
    QPushButton *m_select, *m_new, *m_modify, *m_delete, *m_copy;
};

} // namespace

void openPathsTable(WindowHost &host, ProcedureWindow *caller, const PathsTableSetup &setup,
                    std::function<void(bool selected)> then, const QString &offered)
{
    host.call(caller, new PathsTableWindow(setup, offered), [then = std::move(then)](const WindowResult &result) {
        if (then)
            then(result.response == ResponseCompleted);
    });
}

bool MakePathFolders(const QString &path, QString *failed)
{
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    // Each level from the outermost: "/a", "/a/b", ...
    const QStringList parts = clean.split(u'/');
    QString level;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            level += u'/';
        level += parts[i];
        if (level.isEmpty() || level == u"/" || QFileInfo(level).isDir())
            continue;
        if (!QDir().mkdir(level) && !QFileInfo(level).isDir()) {
            if (failed)
                *failed = level;
            return false;
        }
    }
    return QFileInfo(clean).isDir();
}

namespace {

// The user's home folder, as the shell finds it: $HOME, else the user's
// entry in the user database (Qt would take the root folder).
QString homeFolder()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        struct passwd entry = {}, *found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
            home = QFile::decodeName(found->pw_dir);
    }
    return home.isEmpty() ? QDir::homePath() : home;
}

// A typed path as the user means it: clipped, separators made "/".
QString plainTyped(const QString &typed) { return QDir::fromNativeSeparators(clipped(typed).trimmed()); }

bool namesHome(const QString &p) { return p == u"~" || p.startsWith(u"~/"); }

} // namespace

bool takenFromStartupFolder(const QString &typed)
{
    const QString p = plainTyped(typed);
    return !p.isEmpty() && !namesHome(p) && QDir::isRelativePath(p);
}

QString typedDataPath(const QString &typed)
{
    QString p = plainTyped(typed);
    if (p.isEmpty())
        return p;
    // A folder named "~" in the start-up folder is never what was meant: a
    // later "rm -r ~" there would remove the home folder.
    if (namesHome(p))
        p = homeFolder() + p.mid(1);
    p = QDir::cleanPath(QDir(startupFolder()).absoluteFilePath(p));
    return p.endsWith(u'/') ? p : p + u'/';
}

PathCheck CheckPathExists(const QString &path, int mode, const QString &typed)
{
    QString p = clipped(path);
    if (!p.endsWith(u'/'))
        p += u'/';
    if (QFileInfo(p).isDir())
        return PathCheck::Exists;
    // A path taken from the start-up folder says so: the folder to be made
    // may not be where the user thought.
    const QString from = takenFromStartupFolder(typed)
                             ? QStringLiteral("A path that does not begin with \"/\" or \"~/\" is taken from the "
                                              "start-up folder %1, so this one names %2.||")
                                   .arg(QDir::toNativeSeparators(startupFolder()), QDir::toNativeSeparators(p))
                             : QString();
    if (mode == 1
        && askQuestion(QStringLiteral("Path Not Found"),
                       QStringLiteral("The Path you specified does not exist.||%1Do you want to create it?").arg(from),
                       MessageAnswer::Yes | MessageAnswer::No, MessageAnswer::Yes)
               != MessageAnswer::Yes)
        return PathCheck::Declined;
    QString failed;
    if (MakePathFolders(p, &failed))
        return PathCheck::Created;
    showMessage(QStringLiteral("Path Not Created"),
                QStringLiteral("The folder %1 could not be created.|"
                               "Please choose another path, or make the folder yourself and try again.")
                    .arg(QDir::toNativeSeparators(failed.isEmpty() ? p : failed)));
    return PathCheck::Failed;
}

bool EnsurePathExists(QString path, int mode)
{
    const PathCheck c = CheckPathExists(path, mode);
    return c == PathCheck::Exists || c == PathCheck::Created;
}
