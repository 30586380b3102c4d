// One call of the query wizard: the start (a saved query by number, the
// saved-query list, or a new query), the wizard window, and the result with
// the offer to combine it with the caller's query. Each step that shows a
// window continues in that window's continuation; the run's state lives in
// a shared object that the continuations hold.

#include "choicewindow.h"
#include "displaytexts.h"
#include "framework/windowhost.h"
#include "querystore.h"
#include "queryui.h"
#include "runtime/record.h" // clipped
#include "savedqueries.h"
#include "savedquerylist.h"
#include "wizardwindow.h"

#include <QApplication>

#include <memory>

namespace {

namespace JoinMode {
// Unchanged marks a saved query run from the list without combining; finishWizard turns it back
// into None. applyJoin joins only when joinMode equals And or Or.
enum : int { None = 0, Unchanged = 1, And = 30, Or = 40 };
}

// The store's current query record; the saved-query list, the wizard window and this run all read
// and write it.
Record &currentQuery() { return QueryStore::instance().query(); }

// Created by make_shared in KV_QWIZARD; each continuation holds shared_from_this, so the run stays
// alive while its windows are open and ends with the last one.
struct WizardRun : std::enable_shared_from_this<WizardRun>
{
    WindowHost *host = nullptr;
    // Becomes null if the caller window is destroyed while the wizard runs.
    QPointer<ProcedureWindow> caller;
    // With no caller window, the result is still delivered even though caller is null.
    bool frameCall = false;
    KVQW_FIELDSQUEUE fields;
    QString className;
    QString callerQuery;
    QString callerDescription;
    KvqwWizardOptions options;
    // Receives the result; deliver skips it when the caller is gone.
    std::function<void(const KvqwWizardResult &)> then;

    // The query text being built; completed is set when the list or the wizard finishes with a
    // query.
    QString workQuery;
    int joinMode = JoinMode::None;
    bool completed = false;

    bool callerGone() const { return !frameCall && !caller; }
    // A join is offered only when the caller allows it and passed a non-blank query of its own.
    bool joinOffered() const { return options.AllowJoin && !clipped(callerQuery).isEmpty(); }

    void start();
    bool restricted();
    void openWindow();
    void finishWizard();
    void applyJoin();
    void deliver(qint32 response, const QString &query, const QString &description);
};

// A manual saved query while the caller bars them: said, and the call ends.
bool WizardRun::restricted()
{
    // Only a manual saved query is refused, and only when the caller bars manual queries.
    if (!options.NoManualQuery || currentQuery().number(KVQW_QR::MANUAL) == 0)
        return false;
    queryMessage(displayText(QwText::RestrictedTitle), displayText(QwText::RestrictedText), MessageIcon::Information);
    return true;
}

void WizardRun::start()
{
    // The store's use counts are kept balanced by scoped uses, so the start
    // leaves them alone: closing the tables here would pull them from under
    // a saved-query list that another browse has open.
    if (options.OpenQueryNo != 0) {
        // Success is judged by the store's query number afterwards, not by the call.
        KV_GETQUERY(options.OpenQueryNo, workQuery);
        if (currentQuery().number(KVQW_QR::QUERYNO) == 0) {
            queryMessage(displayText(QwText::LoadErrorTitle), displayText(QwText::LoadErrorText),
                         MessageIcon::Information);
            // With completed still false, finishWizard hands back the caller's own query and
            // description with response 0.
            return finishWizard();
        }
        if (restricted())
            return finishWizard();
        return openWindow();
    }
    // No current saved query; its description stays, so that the list
    // opens at the query handled last.
    currentQuery().setNumber(KVQW_QR::QUERYNO, 0);
    currentQuery().setRowId(0);
    if (options.NewQueryOnly)
        return openWindow();

    // The request code is set before the list opens; the list's answer goes back into QwResponse
    // in the continuation.
    QueryStore::instance().QwRequest = QwCode::Select;
    const bool joinable = joinOffered();
    auto *list = new SavedQueryList(joinable && options.AllowJoin, !joinable, className, true);
    auto self = shared_from_this();
    // Run and the join codes complete the call with the chosen query's text; New opens a blank
    // wizard; Change opens the wizard on the chosen query, taking its text only for a manual
    // query; anything else ends as cancelled.
    host->call(caller, list, [self](const WindowResult &r) {
        QueryStore::instance().QwResponse = r.response;
        switch (r.response) {
        case SavedQueryCode::Run:
        case SavedQueryCode::AndJoin:
        case SavedQueryCode::OrJoin:
            // Run is stored as Unchanged, which still leads to the combine question when a join is
            // offered; the join codes are stored as they came.
            self->joinMode = r.response == SavedQueryCode::Run ? int(JoinMode::Unchanged) : r.response;
            self->completed = true;
            self->workQuery = currentQuery().text(KVQW_QR::QUERYSTRING);
            return self->finishWizard();
        case SavedQueryCode::New: clearCurrentQuery(); return self->openWindow();
        case SavedQueryCode::Change:
            // A non-manual query's text is not loaded here; the window's init restores its
            // condition rows instead.
            if (currentQuery().number(KVQW_QR::MANUAL) != 0) {
                if (self->restricted())
                    return self->finishWizard();
                self->workQuery = currentQuery().text(KVQW_QR::QUERYSTRING);
            }
            return self->openWindow();
        default: return self->finishWizard();
        }
    });
}

void WizardRun::openWindow()
{
    // The window writes the outcome and the continuation reads it after the window has ended.
    auto outcome = std::make_shared<WizardOutcome>();
    // Read before the window opens, because the window may change the current query.
    const bool invalid = currentQuery().number(KVQW_QR::QUERYNO) != 0 && currentQuery().number(KVQW_QR::INVALID) != 0;
    auto *window = new QueryWizardWindow(fields, className, options, workQuery, outcome);
    auto self = shared_from_this();
    const bool opened = host->call(caller, window, [self, outcome](const WindowResult &) {
        self->completed = outcome->completed;
        self->workQuery = outcome->workQuery;
        self->finishWizard();
    });
    // The warning appears only over a window that actually opened.
    if (opened && invalid) {
        QApplication::beep();
        queryMessage(displayText(QwText::NoLongerValidTitle), displayText(QwText::NoLongerValidText),
                     MessageIcon::Information);
    }
}

void WizardRun::finishWizard()
{
    if (!completed)
        return deliver(0, callerQuery, callerDescription);
    // Example: AndJoin from the list skips the question and joins at once; a wizard finish with a
    // join offered asks through the choice window first.
    if (joinMode == JoinMode::Unchanged)
        joinMode = JoinMode::None;
    if (joinMode != JoinMode::None || !joinOffered())
        return applyJoin();
    auto self = shared_from_this();
    host->call(caller, ChoiceWindow::combineQueries(), [self](const WindowResult &r) {
        self->joinMode = choiceOf(r);
        // An unsaved query gets a placeholder description and its text, since applyJoin takes both
        // from the current query.
        if (self->joinMode != JoinMode::None && currentQuery().number(KVQW_QR::QUERYNO) == 0) {
            currentQuery().setText(KVQW_QR::DESCRIPTION, QStringLiteral("<Unsaved Query>"));
            currentQuery().setText(KVQW_QR::QUERYSTRING, self->workQuery);
        }
        self->applyJoin();
    });
}

void WizardRun::applyJoin()
{
    // The join works on copies of the caller's texts; if JoinQueries fails, the plain result below
    // is delivered instead.
    if (joinMode == JoinMode::And || joinMode == JoinMode::Or) {
        QString query = callerQuery;
        QString description = callerDescription;
        const bool joined = JoinQueries(query, options.querySize, options.descriptionSize > 0 ? &description : nullptr,
                                        options.descriptionSize, currentQuery().text(KVQW_QR::DESCRIPTION),
                                        currentQuery().text(KVQW_QR::QUERYSTRING), joinMode);
        if (joined)
            return deliver(-2, query, description);
    }
    // Plain result: the saved query's number, or -1 when unsaved. The description is the saved
    // description, or else the query text, cut to descriptionSize; with descriptionSize 0 the
    // caller's description is kept.
    const qint32 queryNo = qint32(currentQuery().number(KVQW_QR::QUERYNO));
    QString description = callerDescription;
    if (options.descriptionSize > 0)
        description
            = (queryNo != 0 ? currentQuery().text(KVQW_QR::DESCRIPTION) : workQuery).left(options.descriptionSize);
    deliver(queryNo != 0 ? queryNo : -1, workQuery.left(options.querySize), description);
}

void WizardRun::deliver(qint32 response, const QString &query, const QString &description)
{
    // The global response is set before the caller check, so it holds even when no continuation
    // runs.
    KVQW_Response = response;
    if (callerGone() || !then)
        return;
    then(KvqwWizardResult{response, query, description});
}

} // namespace

void KV_QWIZARD(WindowHost &host, ProcedureWindow *caller, const KVQW_FIELDSQUEUE &fields, const QString &className,
                const QString &query, const QString &description, const KvqwWizardOptions &options,
                std::function<void(const KvqwWizardResult &)> then)
{
    // If start shows no window, deliver runs before this returns and the run is freed here.
    auto run = std::make_shared<WizardRun>();
    run->host = &host;
    run->caller = caller;
    run->frameCall = caller == nullptr;
    run->fields = fields;
    run->className = className;
    run->callerQuery = query;
    run->callerDescription = description;
    run->options = options;
    run->then = std::move(then);
    run->start();
}
