/*
 * Lets the user build a report's sort order as a chain of levels, each a field and a direction,
 * and renders sort-order text for display. The window sorts the sort fields by description and
 * fills each level's list with "(none)" followed by those descriptions. It presets the levels from
 * the existing text, keeps the chain consistent as choices change and, on OK, writes the rebuilt
 * text into the shared outcome.
 */
#include "sortdesigner.h"

#include "formattext.h"
#include "reportentryform.h"
#include "runtime/record.h" // clipped

#include <QButtonGroup>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ReportKit {

namespace {

// Item 0 of every level's list, so list index i > 0 stands for m_fields[i - 1].
const QString NoField = QStringLiteral("(none)");
// The chooser shows this many sort expressions.
constexpr int SummaryExpressions = 4;

// A descending expression is shown in angle brackets: fields whose descriptions are "Name"
// ascending and "Date" descending give "Name, <Date>".
QString displayOf(const QList<SortExpression> &expressions, const SortFieldQueue &sortFields)
{
    QStringList parts;
    for (const SortExpression &e : expressions) {
        const QString desc = sortFieldDescription(e.name, sortFields);
        parts << (e.descending ? u'<' + desc + u'>' : desc);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Matches names after clipping and returns the first match's description; an unknown name is shown
// as the clipped name itself.
QString sortFieldDescription(const QString &name, const SortFieldQueue &sortFields)
{
    for (const TQFIELD &f : sortFields)
        if (clipped(f.NAME) == clipped(name))
            return clipped(f.DESC);
    return clipped(name);
}

QString sortOrderDisplay(const QString &sortOrder, const SortFieldQueue &sortFields)
{
    return displayOf(sortOrderExpressions(sortOrder), sortFields);
}

QString sortOrderSummary(const QString &sortOrder, const SortFieldQueue &sortFields)
{
    const QList<SortExpression> all = sortOrderExpressions(sortOrder);
    if (all.isEmpty())
        return QStringLiteral("Default sort order.");
    // Six expressions show only the first four; a list shorter than four is shown whole.
    return displayOf(all.mid(0, SummaryExpressions), sortFields);
}

SortDesignerWindow::SortDesignerWindow(const SortFieldQueue &sortFields, const QString &sortOrder,
                                       std::shared_ptr<SortDesignerOutcome> outcome)
    : ProcedureWindow(QStringLiteral("SortDesigner"))
    , m_fields(sortFields)
    , m_outcome(std::move(outcome))
{
    initReportKitHelp();
    setWindowTitle(QStringLiteral("Sort Designer"));
    setHelpKeyword(QStringLiteral("~RwSortDesigner"));
    // Sorting happens before the lists are filled, so list order and m_fields order agree, which
    // builtSortOrder relies on. It is stable, so equal descriptions keep their queue order.
    std::stable_sort(m_fields.begin(), m_fields.end(),
                     [](const TQFIELD &a, const TQFIELD &b) { return clipped(a.DESC) < clipped(b.DESC); });
    // Starts as not accepted with the incoming order, so Cancel or closing the window leaves the
    // caller's order unchanged.
    m_outcome->accepted = false;
    m_outcome->sortOrder = sortOrder;

    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < Levels; ++i) {
        const QString title = i == 0 ? QStringLiteral("Sort View by:") : QStringLiteral("Then by:");
        m_box[i] = new QGroupBox(title);
        m_field[i] = new QComboBox;
        m_field[i]->addItem(NoField);
        for (const TQFIELD &f : m_fields)
            m_field[i]->addItem(clipped(f.DESC));
        m_field[i]->setAccessibleName(i == 0 ? QStringLiteral("Sort View by")
                                             : QStringLiteral("Then by (level %1)").arg(i + 1));
        m_field[i]->setMinimumContentsLength(30);
        m_field[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_ascending[i] = new QRadioButton(QStringLiteral("Ascending"));
        m_descending[i] = new QRadioButton(QStringLiteral("Descending"));
        // Each level gets its own button group, so the choice between Ascending and Descending is
        // exclusive within a level only.
        auto *direction = new QButtonGroup(m_box[i]);
        direction->addButton(m_ascending[i]);
        direction->addButton(m_descending[i]);
        m_ascending[i]->setChecked(true);
        auto *row = new QHBoxLayout(m_box[i]);
        row->addWidget(m_field[i], 1);
        row->addWidget(m_ascending[i]);
        row->addWidget(m_descending[i]);
        layout->addWidget(m_box[i]);
        connect(m_field[i], &QComboBox::currentIndexChanged, this, [this] { keepConsistent(); });
    }
    m_ignoreCase = new QCheckBox(QStringLiteral("&Ignore Distinction Between Upper and Lower Case"));
    // Applies only to fields marked as strings; see builtSortOrder.
    m_ignoreCase->setChecked(true);
    layout->addWidget(m_ignoreCase);

    auto *ok = new QPushButton(QStringLiteral("OK"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    auto *clear = new QPushButton(QStringLiteral("Clear &All"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { finish(ResponseCancelled); });
    connect(clear, &QPushButton::clicked, this, [this] { clearAll(); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    preset(sortOrder);
}

void SortDesignerWindow::preset(const QString &sortOrder)
{
    // Only the first Levels expressions are used; any further ones are dropped.
    const QList<SortExpression> expressions = sortOrderExpressions(sortOrder);
    for (int i = 0; i < Levels && i < expressions.size(); ++i) {
        const SortExpression &e = expressions[i];
        // Known by its name among the sort fields, then by its description in the list.
        int index = 0;
        for (const TQFIELD &f : m_fields) {
            if (clipped(f.NAME) == clipped(e.name)) {
                index = m_field[i]->findText(clipped(f.DESC));
                break;
            }
        }
        // Blocked so that keepConsistent does not run on a half-filled chain; it runs once after
        // the loop.
        const QSignalBlocker block(m_field[i]);
        // An unknown field or a description not found in the list (-1) falls back to "(none)".
        m_field[i]->setCurrentIndex(qMax(0, index));
        (e.descending ? m_descending[i] : m_ascending[i])->setChecked(true);
    }
    keepConsistent();
}

void SortDesignerWindow::keepConsistent()
{
    // A level is enabled only when every level above it has a field. Once a level is "(none)",
    // each level below it is reset and disabled. Levels "Name", none, "Date" become "Name", none,
    // none.
    bool open = true; // every level above is chosen
    for (int i = 0; i < Levels; ++i) {
        if (!open && m_field[i]->currentIndex() != 0) {
            // Blocked to avoid re-entering keepConsistent through currentIndexChanged.
            const QSignalBlocker block(m_field[i]);
            m_field[i]->setCurrentIndex(0);
        }
        m_field[i]->setEnabled(open);
        const bool chosen = open && m_field[i]->currentIndex() != 0;
        m_ascending[i]->setEnabled(chosen);
        m_descending[i]->setEnabled(chosen);
        open = chosen;
    }
}

void SortDesignerWindow::clearAll()
{
    // The chain rule in keepConsistent then resets every lower level to "(none)".
    m_field[0]->setCurrentIndex(0);
    keepConsistent();
}

QString SortDesignerWindow::builtSortOrder() const
{
    QList<SortExpression> expressions;
    for (int i = 0; i < Levels; ++i) {
        const int index = m_field[i]->currentIndex();
        // Stops at the first "(none)" level; by the chain rule, no later level can be chosen.
        if (index <= 0)
            break;
        const TQFIELD &f = m_fields[index - 1];
        SortExpression e;
        e.name = clipped(f.NAME);
        e.descending = m_descending[i]->isChecked();
        // Ignore-case is set only for fields whose ISSTRING is nonzero, even when the box is
        // checked.
        e.ignoreCase = m_ignoreCase->isChecked() && f.ISSTRING != 0;
        expressions << e;
    }
    return writeSortOrderText(expressions);
}

void SortDesignerWindow::accept()
{
    m_outcome->accepted = true;
    // Cut to the width of the record's SORTORDER field.
    m_outcome->sortOrder = builtSortOrder().left(ReportKitWidth::SortOrder);
    finish(ResponseCompleted);
}

} // namespace ReportKit
