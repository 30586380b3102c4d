/*
 * Drives the query wizard's pages over the store's current query. next and back step m_page
 * through field, operation and value; storeRow turns the value page's inputs (m_query) into a
 * condition row in m_rows, which the condition page shows as two lines per row: the description,
 * then its conjunction. addConjunction links a new condition to the last one, and
 * changeConditionRow loads a row back into m_query in Change mode. finishWizard builds or takes
 * the query text, checks that it compiles against the caller's names, may save it, and writes the
 * shared outcome before ending the window.
 */
#include "wizardwindow.h"

#include "wizardparts.h"

#include "displaytexts.h"
#include "framework/entrypicture.h"
#include "framework/pictureentry.h"
#include "framework/windowcontrols.h"
#include "querystore.h"
#include "queryui.h"
#include "runtime/decimal.h"
#include "runtime/record.h" // clipped
#include "runtime/stockmessages.h"
#include "savedqueries.h"
#include "windowtexts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Id = WizardText;

namespace {

// Operator codes 1 to TextOperations are listed for text fields (data type 1); other fields get
// codes 1 to OtherOperations.
constexpr int TextOperations = 10;
constexpr int OtherOperations = 6;
// Maximum entry width while the lookup button is shown beside the entry; showValueControls may
// narrow it further but never widens past it.
constexpr int LookupEntryWidth = 116 * 2; // dialog units to pixels, roughly

Record &currentQuery() { return QueryStore::instance().query(); }

// A number as the expression takes it: the entry keeps the picture's places
// ("100.00"); the value compared is the number typed ("100").
QString plainNumber(const QString &stored)
{
    // Example: "100.00" gives "100", "1.50" gives "1.5", "0.00" gives "0", and "-0.00" becomes
    // "-0" and then "0". Text that does not parse, or has no point, comes back unchanged and
    // untrimmed.
    QString s = stored.trimmed();
    if (!Decimal::parse(s) || !s.contains(u'.'))
        return stored;
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s == u"-0" ? QStringLiteral("0") : s;
}
qint32 currentQueryNo() { return qint32(currentQuery().number(KVQW_QR::QUERYNO)); }

} // namespace

// Three starts: a new query opens the field page with Equal and Constant preset; a saved manual
// query, or a saved one with no rows, opens the manual page; any other saved query has its rows
// restored and opens on the condition page.
int QueryWizardWindow::init()
{
    applyTexts();
    m_query = QueryInputs();
    const bool saved = currentQueryNo() != 0;
    const bool manual = saved && currentQuery().number(KVQW_QR::MANUAL) != 0;
    if (!saved) {
        m_query.OPCODE = OpCode::Equal;
        m_query.COMPARETO = CompareTo::Constant;
    } else if (!manual) {
        RestoreQueryElements(m_fields, m_rows);
    }
    m_rowMode = RowMode::Add;
    // Manual stays hidden when the caller bars manual queries or the query is already manual.
    m_manual->setVisible(!m_options.NoManualQuery && !manual);
    if (saved) {
        setWindowTitle(clipped(currentQuery().text(KVQW_QR::DESCRIPTION)));
        if (manual || m_rows.isEmpty()) {
            m_page = ManualPage;
            m_manual->setVisible(false);
            m_manualText->setPlainText(manual ? m_workQuery : QString());
        } else {
            m_page = ConditionPage;
            m_query.COMPARETO = CompareTo::Constant;
            fillConditionList(0);
        }
        showPage();
    } else {
        setWindowTitle(displayText(Id::NewQueryCaption));
        gotoFieldPage();
    }
    return OutcomeProceed;
}

const KVQW_FIELDSQUEUE_ENTRY *QueryWizardWindow::currentField() const
{
    // The selected row of the field list indexes m_fields; with nothing selected the result is
    // null, and the callers then do nothing.
    const int row = chosenRow(m_fieldList);
    return row >= 0 && row < m_fields.size() ? &m_fields[row] : nullptr;
}

int QueryWizardWindow::chosenRow(QTreeWidget *list) const
{
    QTreeWidgetItem *item = list->currentItem();
    return item ? list->indexOfTopLevelItem(item) : -1;
}

void QueryWizardWindow::selectRow(QTreeWidget *list, int row)
{
    if (list->topLevelItemCount() == 0)
        return;
    // Clamped into the list, so row 5 in a three-item list selects item 2; an empty list is left
    // alone.
    row = qBound(0, row, list->topLevelItemCount() - 1);
    list->setCurrentItem(list->topLevelItem(row));
}

void QueryWizardWindow::showPage()
{
    // Pages are numbered from 1 in the enum and from 0 in the stack.
    m_pages->setCurrentIndex(m_page - 1);
    // Field, operation and value pages build a condition and show Back and Next; the condition and
    // manual pages show Finish instead.
    const bool building = m_page <= ValuePage;
    m_back->setVisible(building);
    m_next->setVisible(building);
    m_finish->setVisible(!building);
    m_back->setEnabled(m_page != FieldPage);
    m_next->setEnabled(true);
    m_next->setDefault(building);
    m_finish->setDefault(!building);
    switch (m_page) {
    case FieldPage: m_fieldList->setFocus(); break;
    case OperationPage: m_opList->setFocus(); break;
    case ConditionPage: m_conditionList->setFocus(); break;
    case ManualPage: m_manualText->setFocus(); break;
    default: break;
    }
}

void QueryWizardWindow::gotoFieldPage()
{
    m_page = FieldPage;
    // In Change mode m_query and the field selection were loaded by changeConditionRow and must
    // survive; only Add mode starts from blank inputs.
    if (m_rowMode == RowMode::Add) {
        m_query = QueryInputs();
        m_query.COMPARETO = CompareTo::Constant;
        selectRow(m_fieldList, 0);
    }
    showPage();
}

void QueryWizardWindow::next()
{
    const KVQW_FIELDSQUEUE_ENTRY *field = currentField();
    if (!field)
        return;
    switch (m_page) {
    case FieldPage: {
        // A check-box field (control 2) skips the operation page and always compares with Equal;
        // the page is set here directly, so the step at the end is bypassed.
        if (field->QWFLDCONTROL == 2) {
            m_valueHeading->setText(clipped(field->QWFLDDESC) + u' ' + operatorName(OpCode::Equal));
            m_page = ValuePage;
            showValueControls();
            showPage();
            return;
        }
        // The list row is the operator code minus one; an unset code starts at Equal.
        const int count = field->QWFLDDATATYPE == 1 ? TextOperations : OtherOperations;
        QStringList names;
        for (int code = 1; code <= count; ++code)
            names << operatorName(code);
        fillList(m_opList, names);
        if (m_query.OPCODE == 0)
            m_query.OPCODE = OpCode::Equal;
        selectRow(m_opList, m_query.OPCODE - 1);
        m_opField->setText(clipped(field->QWFLDDESC));
        break;
    }
    case OperationPage: {
        const int code = chosenRow(m_opList) + 1;
        // With no row chosen, chosenRow gives -1, so code is 0 and falls back to 1.
        m_query.OPCODE = quint8(code >= 1 && code <= 12 ? code : 1);
        m_valueHeading->setText(clipped(field->QWFLDDESC) + u' ' + operatorName(m_query.OPCODE) + u':');
        showValueControls();
        break;
    }
    // Storing the row may fail on bad input and keep the page; on success the list selects the
    // changed row or the new last row, and the step below moves to the condition page.
    case ValuePage:
        if (!storeRow())
            return;
        fillConditionList(m_rowMode == RowMode::Change ? m_changedRow : int(m_rows.size() - 1));
        m_rowMode = RowMode::Add;
        break;
    default: return;
    }
    ++m_page;
    showPage();
}

// Takes the value page's inputs into QUERY and stores the condition row.
bool QueryWizardWindow::storeRow()
{
    const KVQW_FIELDSQUEUE_ENTRY *field = currentField();
    // Only a visible entry is checked; list and check-box values need no picture check.
    if (m_entry->isVisibleTo(this) && !m_entry->updateFromScreen()) {
        // Text that does not fit the entry's picture is refused as the
        // forms refuse it; the page stays as it is.
        QString why;
        EntryPicture::parse(m_entry->picture(), m_entry->text(), &why);
        ErrorContext ctx;
        ctx.field = clipped(field->QWFLDDESC);
        ctx.message = why;
        const StockMessage m = expandedStockMessage(Msg::FieldNotValid, ctx);
        queryMessage(m.title, m.text, m.icon);
        m_entry->setFocus();
        return false;
    }
    // Numeric constants are kept as plainNumber gives them, so "100.00" is stored as "100".
    m_query.ENTRY = m_entry->storedValue();
    if (m_query.COMPARETO == CompareTo::Constant && field->QWFLDDATATYPE != 1)
        m_query.ENTRY = plainNumber(m_query.ENTRY);
    m_query.CHECK = m_valueCheck->isChecked() ? 1 : 0;
    m_query.MATCHTYPE = m_matchCheck->isChecked() ? 1 : 0;
    // other is the 1-based index of the compared field and stays 0 for constants and expressions;
    // the field index passed to StoreConditionRow is 1-based too.
    int other = 0;
    const int valueRow = chosenRow(m_valueList);
    if (m_query.COMPARETO == CompareTo::OtherField) {
        other = valueRow + 1;
        if (other >= 1 && other <= m_fields.size())
            m_query.CHOICE = clipped(m_fields[other - 1].QWFLDDESC);
    } else if (m_query.COMPARETO == CompareTo::Constant && field->QWFLDCONTROL == 3 && !m_treatAsEntry) {
        if (valueRow >= 0)
            m_query.CHOICE = m_valueList->topLevelItem(valueRow)->text(0);
    } else if (m_treatAsEntry) {
        m_query.CHOICE = m_query.ENTRY;
    }
    // Text constants are cut to the field's length; a blank numeric constant becomes "0".
    if (m_query.COMPARETO == CompareTo::Constant) {
        if (field->QWFLDDATATYPE == 1) {
            m_query.ENTRY = m_query.ENTRY.left(field->QWFLDLENGTH);
            m_query.CHOICE = m_query.CHOICE.left(field->QWFLDLENGTH);
        } else if (m_query.ENTRY.trimmed().isEmpty()) {
            m_query.ENTRY = QStringLiteral("0");
        }
    }
    // A drop-list field shown as an entry stores its typed value as the choice.
    return StoreConditionRow(m_fields, m_query, int(field - m_fields.data()) + 1, other, m_rowMode, m_rows,
                             m_changedRow)
           >= 0;
}

void QueryWizardWindow::back()
{
    const KVQW_FIELDSQUEUE_ENTRY *field = currentField();
    // A check-box field reached the value page straight from the field page, so Back returns
    // there; on the field page Back only reshows it.
    if (m_page == ValuePage && field && field->QWFLDCONTROL == 2)
        m_page = FieldPage;
    else if (m_page > FieldPage)
        --m_page;
    showPage();
}

void QueryWizardWindow::chooseCompareTo(int compareTo)
{
    // Switching the compare kind clears the value fields, so a constant does not carry over as a
    // field name or expression.
    m_query.COMPARETO = quint8(compareTo);
    m_query.ENTRY.clear();
    m_query.CHECK = 0;
    m_query.CHOICE.clear();
    showValueControls();
}

void QueryWizardWindow::showValueControls()
{
    const KVQW_FIELDSQUEUE_ENTRY *field = currentField();
    if (!field)
        return;
    // Lookup button and entry width are reset first; the branches below show or narrow them again.
    m_lookupButton->hide();
    m_entry->setMaximumWidth(QWIDGETSIZE_MAX);
    // A kind of 0 is treated as Constant, both for the radio button and in m_query.
    if (QAbstractButton *b
        = m_compareGroup->button(m_query.COMPARETO ? int(m_query.COMPARETO) : int(CompareTo::Constant)))
        b->setChecked(true);
    if (m_query.COMPARETO == 0)
        m_query.COMPARETO = CompareTo::Constant;
    m_treatAsEntry = false;
    bool entry = false, list = false, check = false, match = true;
    switch (m_query.COMPARETO) {
    // Another field: every field's description is listed and the one matching the remembered
    // choice is selected, else the first.
    case CompareTo::OtherField: {
        list = true;
        setHeading(m_valueList, {displayText(Id::FieldHeading)});
        QStringList names;
        for (const KVQW_FIELDSQUEUE_ENTRY &f : m_fields)
            names << clipped(f.QWFLDDESC);
        fillList(m_valueList, names);
        int row = 0;
        for (int i = 0; i < names.size(); ++i)
            if (!m_query.CHOICE.isEmpty() && names[i] == clipped(m_query.CHOICE))
                row = i;
        selectRow(m_valueList, row);
        break;
    }
    // An expression is typed into a 50-character string entry; the match check keeps whatever
    // visibility it had.
    case CompareTo::Expression:
        entry = true;
        match = m_matchCheck->isVisible();
        m_entry->setPicture(QStringLiteral("@S50"));
        m_entry->setStoredValue(m_query.ENTRY);
        break;
    default:
        if (field->QWFLDCONTROL == 2) {
            check = true;
            match = false;
            m_valueCheck->setText(clipped(field->QWFLDOPTIONS));
            m_valueCheck->setChecked(m_query.CHECK != 0);
        } else if (field->QWFLDCONTROL == 3
                   && (m_query.OPCODE == OpCode::Equal || m_query.OPCODE == OpCode::NotEqual)) {
            list = true;
            match = true;
            setHeading(m_valueList, {displayText(Id::OptionHeading)});
            const QStringList options = clipped(field->QWFLDOPTIONS).split(u'|');
            QStringList rows;
            for (const QString &o : options)
                rows << clipped(o);
            fillList(m_valueList, rows);
            int row = 0;
            const QString remembered = clipped(m_query.CHOICE);
            for (int i = 0; i < rows.size(); ++i)
                if (!remembered.isEmpty() && rows[i].startsWith(remembered)) {
                    row = i;
                    break;
                }
            selectRow(m_valueList, row);
        } else {
            entry = true;
            if (field->QWFLDCONTROL == 3) {
                // Ranges and partial matches on a drop-list field are typed.
                m_treatAsEntry = true;
                if (m_query.ENTRY.isEmpty())
                    m_query.ENTRY = m_query.CHOICE;
            }
            // Partial-match operators take a string picture of the field's length, capped at 80; a
            // drop list typed as an entry takes the full length; anything else uses the field's
            // own picture.
            const bool partial = m_query.OPCODE >= OpCode::BeginsWith && m_query.OPCODE <= OpCode::NotContains;
            m_entry->setPicture(partial ? QStringLiteral("@S%1").arg(qMin<int>(field->QWFLDLENGTH, 80))
                                        : (m_treatAsEntry ? QStringLiteral("@S%1").arg(field->QWFLDLENGTH)
                                                          : clipped(field->QWFLDPICTURE)));
            m_entry->setStoredValue(m_query.ENTRY);
            if (!clipped(field->QWFLDLOOKUP).isEmpty()) {
                m_entry->setMaximumWidth(LookupEntryWidth);
                m_lookupButton->show();
            }
        }
        break;
    }
    // Whatever the picture, the entry takes no more than a condition keeps.
    m_entry->capLength(ConditionValueChars);
    // The entry is as wide as the value it takes, within reason.
    const int chars = m_query.COMPARETO == CompareTo::Expression ? 50 : qBound(12, int(field->QWFLDLENGTH) + 2, 60);
    // Example: a field of length 10 gives 12 average characters plus 16 pixels; lengths are
    // bounded to 12 to 60 characters, and qMin keeps any lookup cap.
    const int width = m_entry->fontMetrics().averageCharWidth() * chars + 16;
    m_entry->setMaximumWidth(qMin(m_entry->maximumWidth(), width));
    m_entry->setVisible(entry);
    m_valueList->setVisible(list);
    m_valueCheck->setVisible(check);
    // The match check reads as case sensitivity for text fields and as absolute values for the
    // others.
    const int matchId = field->QWFLDDATATYPE == 1 ? QwText::CaseSensitiveCheck : QwText::AbsoluteValuesCheck;
    m_matchCheck->setText(displayText(matchId));
    m_matchLine->setText(displayTextSecondLine(matchId));
    m_matchCheck->setChecked(m_query.MATCHTYPE != 0);
    m_matchCheck->setVisible(match);
    m_matchLine->setVisible(match && !m_matchLine->text().isEmpty());
}

void QueryWizardWindow::lookup()
{
    const KVQW_FIELDSQUEUE_ENTRY *field = currentField();
    if (!field)
        return;
    // A failed evaluation or a blank result leaves the entry as it is.
    const ExpressionResult r = Evaluate(clipped(field->QWFLDLOOKUP), m_options.names);
    const QString value = r.ok ? clipped(r.value.toText()) : QString();
    if (!value.isEmpty())
        m_entry->setStoredValue(value);
}

void QueryWizardWindow::fillConditionList(int select)
{
    m_conditionList->clear();
    for (const ConditionRow &row : m_rows) {
        m_conditionList->addTopLevelItem(new QTreeWidgetItem(QStringList{clipped(row.DESC)}));
        auto *conj = new QTreeWidgetItem(QStringList{QStringLiteral("    ") + clipped(row.CONJUNCTION)});
        if (const QColor fg = colorFromValue(row.NORMALFG); fg.isValid())
            conj->setForeground(0, fg);
        if (const QColor bg = colorFromValue(row.NORMALBG); bg.isValid())
            conj->setBackground(0, bg);
        m_conditionList->addTopLevelItem(conj);
    }
    if (!m_rows.isEmpty())
        selectRow(m_conditionList, qBound(0, select, int(m_rows.size()) - 1) * 2);
}

void QueryWizardWindow::addConjunction(const QString &conjunction)
{
    // With no rows there is nothing to link, so the button does nothing.
    if (m_rows.isEmpty())
        return;
    m_rows.last().CONJUNCTION = conjunction;
    fillConditionList(int(m_rows.size()) - 1);
    m_rowMode = RowMode::Add;
    gotoFieldPage();
}

void QueryWizardWindow::changeConditionRow()
{
    // An odd line is a conjunction: AND becomes OR, any other non-blank text becomes AND, and a
    // blank one stays blank.
    const int line = chosenRow(m_conditionList);
    if (line < 0 || m_rows.isEmpty())
        return;
    const int index = line / 2;
    ConditionRow &row = m_rows[index];
    if (line % 2 == 1) {
        const QString c = clipped(row.CONJUNCTION);
        if (!c.isEmpty())
            row.CONJUNCTION = c == u"AND" ? QStringLiteral("OR") : QStringLiteral("AND");
        fillConditionList(index);
        selectRow(m_conditionList, line);
        return;
    }
    // An even line loads its row for editing: the stored value goes into ENTRY, CHOICE and CHECK,
    // and the compare kind chosen below decides which control shows it.
    m_query = QueryInputs();
    m_query.ENTRY = row.VALUE;
    m_query.CHOICE = row.VALUE;
    // A value that is not a number gives CHECK 0.
    m_query.CHECK = quint8(clipped(row.VALUE).toInt());
    m_query.MATCHTYPE = row.MATCHTYPE;
    m_query.OPCODE = row.OPCODE;
    if (row.CMPFLDQPOINTER != 0) {
        m_query.COMPARETO = CompareTo::OtherField;
        if (row.CMPFLDQPOINTER >= 1 && row.CMPFLDQPOINTER <= m_fields.size())
            m_query.CHOICE = clipped(m_fields[row.CMPFLDQPOINTER - 1].QWFLDDESC);
    } else {
        m_query.COMPARETO = row.EXPRESSION ? CompareTo::Expression : CompareTo::Constant;
    }
    // For Checked and Not Checked the operator itself decides the box.
    if (row.OPCODE == OpCode::Checked || row.OPCODE == OpCode::NotChecked)
        m_query.CHECK = row.OPCODE == OpCode::Checked ? 1 : 0;
    // FLDQPOINTER is 1-based; 0 selects the first field.
    selectRow(m_fieldList, row.FLDQPOINTER > 0 ? row.FLDQPOINTER - 1 : 0);
    m_rowMode = RowMode::Change;
    m_changedRow = index;
    gotoFieldPage();
}

void QueryWizardWindow::deleteConditionRow()
{
    const int line = chosenRow(m_conditionList);
    // Only description lines can be deleted.
    if (line < 0 || line % 2 == 1 || m_rows.isEmpty())
        return;
    const int index = line / 2;
    const bool wasLast = index == m_rows.size() - 1;
    m_rows.removeAt(index);
    if (m_rows.isEmpty()) {
        m_conditionList->clear();
        m_rowMode = RowMode::Add;
        gotoFieldPage();
        return;
    }
    // When the last row goes, the new last row's conjunction pointed at it and is cleared, so the
    // conditions do not end in AND or OR.
    if (wasLast)
        m_rows.last().CONJUNCTION.clear();
    fillConditionList(qMin(index, int(m_rows.size()) - 1));
}

void QueryWizardWindow::enterManualPage()
{
    // Rows are turned into text before the page opens; if that fails the page stays. With no rows
    // the text handed in at construction stays.
    if (!m_rows.isEmpty() && !BuildQueryExpression(m_rows, m_workQuery))
        return;
    m_manual->hide();
    m_manualText->setPlainText(m_workQuery);
    m_page = ManualPage;
    showPage();
}

void QueryWizardWindow::insertFieldName()
{
    const int row = chosenRow(m_manualFields);
    if (row < 0 || row >= m_fields.size())
        return;
    // The field name is inserted at the cursor with all spaces removed.
    QString name = clipped(m_fields[row].QWFLDNAME);
    name.remove(u' ');
    m_manualText->insertPlainText(name);
    m_manualText->setFocus();
}

void QueryWizardWindow::cancel()
{
    // Cancel ends the window only from the condition page or when no condition exists yet;
    // elsewhere it drops the condition being entered and returns to the condition page.
    if (m_page == ConditionPage || m_rows.isEmpty()) {
        finish(ResponseCancelled);
        return;
    }
    // In Add mode the last row's conjunction was set by addConjunction for the condition now
    // dropped.
    if (m_page <= ValuePage && m_rowMode == RowMode::Add)
        m_rows.last().CONJUNCTION.clear(); // undo the AND or OR that began this condition
    if (m_page == ManualPage)
        m_manual->setVisible(!m_options.NoManualQuery);
    m_rowMode = RowMode::Add;
    fillConditionList(int(m_rows.size()) - 1);
    m_page = ConditionPage;
    showPage();
}

bool QueryWizardWindow::queryEvaluates(const QString &text) const
{
    // The names bound by the caller decide; a text that does not compile
    // against them (syntax, unknown names) would match nothing in the view.
    return CompiledExpression::compile(text, m_options.names).isValid();
}

void QueryWizardWindow::finishWizard()
{
    // Finish works only on the condition and manual pages; typed text has its whitespace
    // simplified and must fit the query length.
    if (m_page == ConditionPage) {
        if (!BuildQueryExpression(m_rows, m_workQuery))
            return;
    } else if (m_page == ManualPage) {
        const QString typed = m_manualText->toPlainText().simplified();
        if (!queryLengthFits(typed.size()))
            return;
        m_workQuery = typed;
    } else {
        return;
    }
    if (!queryEvaluates(m_workQuery)) {
        queryMessage(displayText(QwText::InvalidQueryTitle), displayText(QwText::InvalidQueryText),
                     MessageIcon::Information);
        return;
    }
    // No is the default; Cancel keeps the window open.
    const MessageAnswer save = queryQuestion(
        displayText(QwText::SaveTitle), displayText(QwText::SaveText), MessageIcon::Exclamation,
        int(MessageAnswer::Yes) | int(MessageAnswer::No) | int(MessageAnswer::Cancel), MessageAnswer::No);
    if (save == MessageAnswer::Cancel)
        return;
    if (save == MessageAnswer::Yes) {
        const qint32 queryNo = currentQueryNo();
        // Declining to overwrite a saved query saves it as a new one, passed as number 0.
        bool newQuery = queryNo == 0;
        if (!newQuery) {
            newQuery = queryQuestion(displayText(QwText::OverwriteTitle), displayText(QwText::OverwriteText),
                                     MessageIcon::Exclamation, int(MessageAnswer::Yes) | int(MessageAnswer::No),
                                     MessageAnswer::No)
                       != MessageAnswer::Yes;
        }
        // SaveQuery works on a copy; the copy is taken back only when the window still exists and
        // saving was not cancelled.
        ConditionRows rows = m_rows;
        // The description form runs a nested event loop: this window may
        // be gone when it returns.
        QPointer<QueryWizardWindow> self(this);
        SaveQuery(m_fields, rows, m_page, newQuery ? 0 : queryNo, newQuery, m_workQuery, m_className);
        if (!self || QueryStore::instance().QwResponse == QwCode::Cancelled)
            return;
        m_rows = rows;
    } else {
        // Not saving clears the current query, so the run reports the result as unsaved.
        clearCurrentQuery();
    }
    // The run reads these in the window's continuation, so they are set before finish.
    m_outcome->completed = true;
    m_outcome->workQuery = m_workQuery;
    finish(ResponseCompleted);
}
