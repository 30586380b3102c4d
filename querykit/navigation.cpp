// Stepping through the records of a host's view that meet a query, the test
// of a related view, and the placeholder replacement in query texts.

#include "framework/drawnicons.h"
#include "framework/jobrunner.h"
#include "framework/procedurewindow.h"
#include "framework/progresspanel.h"
#include "framework/windowhost.h"
#include "querykit.h"
#include "querystore.h" // errorWithCode
#include "queryui.h"
#include "runtime/record.h" // clipped
#include "runtime/storetable.h"
#include "runtime/upper.h"
#include "savedqueries.h"

#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace {

constexpr int RecordsPerSlice = 20;
constexpr int QuietRecords = 40; // a search this short never shows its window
constexpr int BarCycle = 500;    // records per sweep of the progress bar

enum class Outcome { Searching, Found, EndReached, Cancelled };

struct DirectionTexts
{
    const char *progress;
    const char *title;
    const char *text;
};

const DirectionTexts kDirections[] = {
    {"Locating First Query Result...", "Query Navigation Result", "No records meet the current query criteria."},
    {"Locating Previous Query Result...", "Previous Query Result", "No previous records meet the query criteria."},
    {"Locating Next Query Result...", "Next Query Result", "No forward records meet the query criteria."},
    {"Locating Last Query Result...", "Query Navigation Result", "No records meet the current query criteria."},
};

// The progress window of one search. The search runs on the GUI thread,
// whose cursor and record buffers it uses, in slices of records that the
// window's runner runs between the other events; Cancel (and Esc) asks the
// runner to stop.
class NavigationWindow : public ProcedureWindow
{
public:
    NavigationWindow(StoreCursor &view, Record &buffer, const StorePosition &position, const QString &query,
                     int direction, const ExpressionNames &names, const KvqwChildView &child,
                     std::shared_ptr<StorePosition> at)
        : ProcedureWindow(QStringLiteral("KV_QWNAVIGATE"))
        , m_view(view)
        , m_buffer(buffer)
        , m_start(position)
        , m_work(position)
        , m_query(query)
        , m_direction(direction)
        , m_names(names)
        , m_child(child)
        , m_at(std::move(at))
    {
        setWindowTitle(QStringLiteral("Query Navigation in Progress..."));
        ProgressLook look;
        look.bar.name = QStringLiteral("Progress");
        look.cancel = {.caption = QStringLiteral("Cancel Navigation"), .icon = drawnIcon(u"QHIT"), .align = {}};
        m_panel = new ProgressPanel(look);
        m_bar = m_panel->bar();
        m_cancel = m_panel->cancelButton();
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            m_cancel->setEnabled(false);
            m_runner.cancel();
        });
        setEscapeButton(m_cancel);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_panel);
        resize(320, 90);
        connect(&m_runner, &JobRunner::finished, this, [this] {
            if (m_outcome == Outcome::Searching)
                m_outcome = Outcome::Cancelled;
            finish(m_outcome == Outcome::Found ? ResponseCompleted : ResponseCancelled);
        });
    }

    // Hides the window until the search has read QuietRecords records.
    void beginQuietly()
    {
        if (QMdiSubWindow *sub = subWindow())
            sub->hide();
        m_cancel->setFocus();
        m_runner.startSlices([this](JobControl &control) { return searchSlice(control); });
    }

protected:
    int init() override
    {
        if (m_child.table == nullptr) {
            m_test = CompiledExpression::compile(m_query, m_names);
        }
        if (m_direction == 2 || m_direction == 3) {
            if (!m_start.isNull()) {
                m_view.setPosition(m_start, true);
                Record starting(m_buffer.def());
                if (m_direction == 3 ? m_view.next(starting) : m_view.previous(starting))
                    m_buffer = starting;
            } else {
                m_view.reset();
            }
        } else {
            m_view.reset();
        }
        return OutcomeProceed;
    }

    int shutdown() override
    {
        m_runner.stop();
        // The found record, or the one the search started from.
        if (!m_work.isNull()) {
            m_view.setPosition(m_work, true);
            Record rec(m_buffer.def());
            if (m_view.next(rec))
                m_buffer = rec;
            m_view.setPosition(m_work, true);
        }
        *m_at = m_work;
        if (m_outcome == Outcome::EndReached) {
            const DirectionTexts &t = kDirections[m_direction - 1];
            queryMessage(QString::fromLatin1(t.title), QString::fromLatin1(t.text), MessageIcon::Information);
        }
        return OutcomeFatal; // no position to remember for this window
    }

private:
    bool matches(const Record &rec)
    {
        if (m_child.table)
            return KV_CHILDQUERY(*m_child.table, m_child.key, m_query, m_child.link, m_names) == 1;
        return m_test.matches(rec);
    }

    // Reads the next records; false when the search is over (found, at the
    // end, or asked to stop).
    bool searchSlice(JobControl &control)
    {
        if (control.cancelled() || m_outcome != Outcome::Searching)
            return false;
        const bool forward = m_direction == 1 || m_direction == 3;
        Record rec(m_buffer.def());
        for (int i = 0; i < RecordsPerSlice && m_outcome == Outcome::Searching; ++i) {
            if (!(forward ? m_view.next(rec) : m_view.previous(rec))) {
                const StoreError e = m_view.error();
                if (!e.ok())
                    retrievalError(e, QStringLiteral("Current Navigation File"));
                m_outcome = Outcome::EndReached;
                break;
            }
            ++m_count;
            if (m_count > QuietRecords)
                moveBar();
            m_buffer = rec; // the test reads the host's buffers
            if (matches(rec)) {
                m_work = m_view.position();
                m_outcome = Outcome::Found;
            }
        }
        if (m_outcome != Outcome::Searching)
            return false;
        if (m_count == QuietRecords) {
            setWindowTitle(QString::fromLatin1(kDirections[m_direction - 1].progress));
            if (QMdiSubWindow *sub = subWindow()) {
                sub->show();
                sub->raise();
            }
        }
        return true;
    }

    // The bar sweeps once per BarCycle records read: 41 records show 8 %,
    // 500 show 100 %, 501 start again near 0.
    void moveBar() { m_bar->setValue(((m_count - 1) % BarCycle + 1) * 100 / BarCycle); }

    StoreCursor &m_view;
    Record &m_buffer;
    StorePosition m_start;
    StorePosition m_work;
    QString m_query;
    int m_direction;
    ExpressionNames m_names;
    KvqwChildView m_child;
    std::shared_ptr<StorePosition> m_at; // where the view stands when the window has closed
    CompiledExpression m_test;
    Outcome m_outcome = Outcome::Searching;
    int m_count = 0;
    JobRunner m_runner;
    ProgressPanel *m_panel = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
};

void viewOpenError(const QString &reason)
{
    queryMessage(QStringLiteral("View Open Error"),
                 QStringLiteral("Error: (%1) attempting to open the current VIEW. Filter and Range Limits "
                                "ignored.")
                     .arg(reason),
                 MessageIcon::Exclamation);
}

} // namespace

void KV_QWNAVIGATE(WindowHost &host, ProcedureWindow *caller, StoreCursor &view, Record &buffer,
                   const StorePosition &position, const QString &query, quint8 direction, const ExpressionNames &names,
                   std::function<void(quint8, const StorePosition &)> then, const KvqwChildView &child)
{
    if (direction < 1 || direction > 4) {
        if (then)
            then(0, position);
        return;
    }
    auto at = std::make_shared<StorePosition>(position);
    auto *window = new NavigationWindow(view, buffer, position, query, direction, names, child, at);
    QPointer<NavigationWindow> guard(window);
    host.call(caller, window, [at, then](const WindowResult &r) {
        if (then)
            then(r.response == ResponseCompleted ? 1 : 0, *at);
    });
    if (guard)
        guard->beginQuietly();
}

quint8 KV_CHILDQUERY(StoreTable &childView, int key, const QString &query, const QString &link,
                     const ExpressionNames &names)
{
    ExpressionNames bound = names;
    const int slot = bound.bindTable(childView.def());
    const QString text = u'(' + clipped(link) + QStringLiteral(") AND (") + clipped(query) + u')';
    const CompiledExpression test = CompiledExpression::compile(text, bound);
    if (!test.isValid() || slot < 0) {
        viewOpenError(test.error().message());
        return 0;
    }
    // Tables that `names` binds by slot get blank records; the child's
    // record goes into its own slot.
    std::vector<Record> blanks;
    for (const ExpressionNames::Table &t : bound.tables())
        if (t.slot >= 0 && t.slot != slot)
            blanks.emplace_back(t.def);
    std::vector<const Record *> records(size_t(slot) + 1, nullptr);
    size_t b = 0;
    for (const ExpressionNames::Table &t : bound.tables())
        if (t.slot >= 0 && t.slot != slot && size_t(t.slot) < records.size())
            records[size_t(t.slot)] = &blanks[b++];
    StoreCursor cursor(childView, key);
    Record rec(childView.def());
    while (cursor.next(rec)) {
        records[size_t(slot)] = &rec;
        if (test.matches(records))
            return 1;
    }
    if (!cursor.error().ok())
        viewOpenError(errorWithCode(cursor.error()));
    return 0;
}

void KV_QWPARSE(const QString &placeholder, const QString &value, QString &query, int querySize)
{
    const QString wanted = runtimeUpper(clipped(placeholder));
    if (wanted.isEmpty())
        return;
    const qsizetype at = runtimeUpper(query).indexOf(wanted);
    if (at < 0)
        return;
    // The value is quoted as a text constant (quotes inside doubled), so a
    // value can never end the constant early and change the query.
    QString result = query.left(at) + quotedText(clipped(value)) + clipped(query.mid(at + wanted.size()));
    if (querySize >= 0)
        result.truncate(querySize);
    query = result;
}
