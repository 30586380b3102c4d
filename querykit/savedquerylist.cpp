#include "savedquerylist.h"

#include "displaytexts.h"
#include "fieldsqueue.h"
#include "framework/drawnicons.h"
#include "querystore.h"
#include "queryui.h"
#include "runtime/storecursor.h"
#include "runtime/upper.h"
#include "savedqueries.h"
#include "storenames.h"
#include "windowtexts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
namespace Id {
enum : int {
    HelpKeyword = 200,
    Heading = 201,
    Title = 202,
    ChangeButton = 203,
    CloseButton = 206,
    DeleteButton = 209,
    InsertButton = 212,
    SelectButton = 215,
    FontFace = 218,
    FontSize = 219,
    InvalidTitle = 220,
    InvalidText = 221,
};
}
} // namespace

SavedQueryList::SavedQueryList(bool allowJoin, bool noJoin, const QString &className, bool selecting)
    : ProcedureWindow(QStringLiteral("BrowseQBE2"))
    , m_className(className)
    , m_selecting(selecting)
{
    m_list = new QTreeWidget;
    m_list->setRootIsDecorated(false);
    m_list->setAccessibleName(QStringLiteral("Saved Queries"));
    m_list->installEventFilter(this);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] {
        m_highlightMoved = false;
        highlight();
    });
    connect(m_list, &QTreeWidget::itemPressed, this, [this] { m_highlightMoved = false; });
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &at) { popupMenu(at); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this] { close(m_selecting ? SavedQueryCode::Run : SavedQueryCode::Change); });

    m_select = new QPushButton;
    m_andJoin = new QPushButton(drawnIcon(u"QWAND"), QStringLiteral("  &AND Join"));
    m_orJoin = new QPushButton(drawnIcon(u"QWOR"), QStringLiteral(" &OR Join"));
    m_andJoin->setAccessibleName(QStringLiteral("AND Join"));
    m_orJoin->setAccessibleName(QStringLiteral("OR Join"));
    m_insert = new QPushButton;
    m_change = new QPushButton;
    m_delete = new QPushButton;
    m_close = new QPushButton;
    connect(m_select, &QPushButton::clicked, this, [this] { close(SavedQueryCode::Run); });
    connect(m_andJoin, &QPushButton::clicked, this, [this] { close(SavedQueryCode::AndJoin); });
    connect(m_orJoin, &QPushButton::clicked, this, [this] { close(SavedQueryCode::OrJoin); });
    connect(m_insert, &QPushButton::clicked, this, [this] { close(SavedQueryCode::New); });
    connect(m_change, &QPushButton::clicked, this, [this] { close(SavedQueryCode::Change); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteQuery(); });
    connect(m_close, &QPushButton::clicked, this, [this] { close(SavedQueryCode::Close); });

    const bool joins = allowJoin && !noJoin;
    m_andJoin->setVisible(joins);
    m_orJoin->setVisible(joins);
    m_select->setVisible(selecting);
    m_select->setDefault(selecting);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_select, m_andJoin, m_orJoin, m_insert, m_change, m_delete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(520, 320);
}

int SavedQueryList::init()
{
    QueryStore &store = QueryStore::instance();
    store.QwRequest = 0;
    store.QwResponse = 0;
    RefreshStoreNames();
    if (!store.use(QwTable::Queries))
        return OutcomeFatal;
    m_inUse = true;

    setWindowTitle(displayText(Id::Title));
    setHelpKeyword(displayText(Id::HelpKeyword));
    m_list->setHeaderLabels({displayText(Id::Heading)});
    applyButtonTexts(m_select, Id::SelectButton);
    applyButtonTexts(m_change, Id::ChangeButton);
    applyButtonTexts(m_close, Id::CloseButton);
    applyButtonTexts(m_delete, Id::DeleteButton);
    applyButtonTexts(m_insert, Id::InsertButton);
    for (QWidget *w : findChildren<QWidget *>())
        applyFontTexts(w, Id::FontFace, Id::FontSize);
    // Each button is as wide as its caption and icon need, in the font it
    // was given: the row never cuts a caption.
    for (QPushButton *b : {m_select, m_andJoin, m_orJoin, m_insert, m_change, m_delete, m_close})
        b->setMinimumWidth(b->sizeHint().width());
    // The window opens wide enough for the row of buttons.
    resize(qMax(width(), minimumSizeHint().width()), height());
    // In selection mode the list opens at the query handled last: the first
    // description at or after the one in the buffer.
    Record opening(&queriesDef());
    if (m_selecting)
        opening.setText(KVQW_QR::DESCRIPTION, store.query().text(KVQW_QR::DESCRIPTION));
    if (!reload(opening)) {
        store.release(QwTable::Queries);
        m_inUse = false;
        setResponse(SavedQueryCode::Close);
        store.QwResponse = SavedQueryCode::Close;
        return OutcomeFatal;
    }
    return OutcomeProceed;
}

int SavedQueryList::shutdown()
{
    if (m_inUse)
        QueryStore::instance().release(QwTable::Queries);
    m_inUse = false;
    QueryStore::instance().QwResponse = response();
    return OutcomeProceed;
}

bool SavedQueryList::reload(const Record &around)
{
    QueryStore &store = QueryStore::instance();
    QList<Record> rows;
    StoreCursor cursor(store.table(QwTable::Queries), KVQW_QR::BYCLASSNAME);
    Record bound(&queriesDef());
    bound.setText(KVQW_QR::CLASSNAME, storedClassName(m_className));
    cursor.setRange(bound, bound, 1);
    Record rec(&queriesDef());
    while (cursor.next(rec))
        rows << rec;
    const bool read = cursor.error().ok();
    if (!read) {
        rows.clear();
        retrievalError(cursor.error(), QueriesTable);
    }

    // The place of `around` in the key's order: its description, then the
    // order of adding (row ids grow), as the cursor reads them.
    const QString description = runtimeUpper(around.text(KVQW_QR::DESCRIPTION));
    const qint64 rowId = around.rowId();
    int current = -1;
    for (int i = 0; rowId != 0 && i < rows.size(); ++i)
        if (rows[i].rowId() == rowId) {
            current = i;
            break;
        }
    // The highlighted query left the list: the user has not seen what is
    // highlighted now.
    m_highlightMoved = rowId != 0 && current < 0 && m_list->currentItem();
    for (int i = 0; current < 0 && i < rows.size(); ++i) {
        const QString d = runtimeUpper(rows[i].text(KVQW_QR::DESCRIPTION));
        if (d > description || (d == description && rows[i].rowId() > rowId))
            current = i;
    }
    if (current < 0)
        current = int(rows.size()) - 1;

    const QSignalBlocker block(m_list);
    m_rows = rows;
    m_list->clear();
    for (const Record &r : std::as_const(m_rows))
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{r.text(KVQW_QR::DESCRIPTION)}));
    if (!m_rows.isEmpty())
        m_list->setCurrentItem(m_list->topLevelItem(current));
    // Nothing to select, join, change or delete in an empty list.
    for (QPushButton *b : {m_select, m_andJoin, m_orJoin, m_change, m_delete})
        b->setEnabled(!m_rows.isEmpty());
    m_select->setEnabled(m_selecting && !m_rows.isEmpty());
    highlight();
    return read;
}

void SavedQueryList::reloadLater()
{
    if (m_reloadPending)
        return;
    m_reloadPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_reloadPending = false;
            // A delete under way reads the list again when it is done.
            if (!isOpened() || isClosed() || m_deleting)
                return;
            if (!reload(highlighted()))
                finish(SavedQueryCode::Close);
        },
        Qt::QueuedConnection);
}

bool SavedQueryList::event(QEvent *event)
{
    // The frame got the focus back: the list reads again when its subwindow
    // is the one that has it (another gets it when it is activated itself).
    if (event->type() == QEvent::WindowActivate && isOpened()) {
        QMdiSubWindow *sub = subWindow();
        if (!sub || !sub->mdiArea() || sub->mdiArea()->activeSubWindow() == sub)
            reloadLater();
    }
    return ProcedureWindow::event(event);
}

void SavedQueryList::showEvent(QShowEvent *event)
{
    ProcedureWindow::showEvent(event);
    QMdiSubWindow *sub = subWindow();
    if (!sub || m_watchingSub)
        return;
    m_watchingSub = true;
    // Activated among the frame's windows.
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        if (isOpened() && (now & Qt::WindowActive) && !(before & Qt::WindowActive))
            reloadLater();
    });
}

void SavedQueryList::resizeEvent(QResizeEvent *event)
{
    ProcedureWindow::resizeEvent(event);
    if (isOpened())
        reloadLater();
}

Record SavedQueryList::highlighted() const
{
    QTreeWidgetItem *item = m_list->currentItem();
    const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
    return row >= 0 && row < m_rows.size() ? m_rows[row] : Record(&queriesDef());
}

void SavedQueryList::highlight()
{
    const Record row = highlighted();
    if (row.rowId() != 0)
        QueryStore::instance().query() = row;
}

bool SavedQueryList::highlightUnseen()
{
    // The query the user chose was deleted elsewhere and a reload put
    // another in its place (the click that brought the window back can land
    // after it): nothing is done to a query the user has not seen.
    if (!m_highlightMoved)
        return false;
    m_highlightMoved = false;
    QApplication::beep();
    m_list->setFocus();
    return true;
}

void SavedQueryList::close(int code)
{
    QueryStore &store = QueryStore::instance();
    const bool reads = code == SavedQueryCode::Run || code == SavedQueryCode::AndJoin || code == SavedQueryCode::OrJoin
                       || code == SavedQueryCode::Change;
    if (reads) {
        // Nothing to hand over: the list stays, and the caller's query with it.
        if (m_rows.isEmpty())
            return;
        if (highlightUnseen())
            return;
        // The query as it is now, not as the page read it.
        Record fresh(&queriesDef());
        const StoreError e = store.table(QwTable::Queries).fetchRow(store.query().rowId(), fresh);
        if (!e.ok()) {
            retrievalError(e, QueriesTable);
            finish(SavedQueryCode::Close);
            return;
        }
        store.query() = fresh;
        if (code != SavedQueryCode::Change && fresh.number(KVQW_QR::INVALID) == 1) {
            QApplication::beep();
            queryMessage(displayText(Id::InvalidTitle), displayText(Id::InvalidText), MessageIcon::Exclamation);
            m_list->setFocus();
            return;
        }
    }
    finish(code);
}

// The list's pop-up menu: the choices of the buttons, offered as the
// buttons are.
void SavedQueryList::popupMenu(const QPoint &at)
{
    QMenu menu(this);
    for (QPushButton *button : {m_insert, m_change, m_delete, m_select}) {
        if (button == m_select)
            menu.addSeparator();
        QAction *a = menu.addAction(button->text());
        a->setEnabled(button->isVisible() && button->isEnabled());
        connect(a, &QAction::triggered, button, &QPushButton::click);
    }
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

void SavedQueryList::deleteQuery()
{
    if (m_rows.isEmpty() || highlightUnseen())
        return;
    QueryStore &store = QueryStore::instance();
    const Record asked = highlighted();
    const int remembered = store.QwRequest;
    store.QwRequest = QwCode::Delete;
    // The delete acts on the buffer: no reload may move it meanwhile.
    m_deleting = true;
    ConfirmAndDeleteQuery();
    m_deleting = false;
    // A deleted query leaves the list; the highlight goes to the query
    // after it, or the last one.
    const bool read = reload(asked);
    m_highlightMoved = false;
    m_list->setFocus();
    store.QwRequest = remembered;
    store.QwResponse = SavedQueryCode::Close;
    if (!read)
        finish(SavedQueryCode::Close);
}

bool SavedQueryList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Insert) {
            close(SavedQueryCode::New);
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            deleteQuery();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            if (!m_rows.isEmpty())
                close(SavedQueryCode::Change);
            return true;
        }
        // A character (not the space) goes to the first description at or
        // after it.
        const QString typed = key->text();
        if (typed.size() == 1 && typed.at(0).isPrint() && typed != u" "
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const QString wanted = runtimeUpper(typed);
            for (int i = 0; i < m_rows.size(); ++i)
                if (runtimeUpper(m_rows[i].text(KVQW_QR::DESCRIPTION)) >= wanted || i == m_rows.size() - 1) {
                    m_list->setCurrentItem(m_list->topLevelItem(i));
                    break;
                }
            return true;
        }
    }
    return ProcedureWindow::eventFilter(watched, event);
}
