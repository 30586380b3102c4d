/*
 * Builds the calculator's widgets around one CalculatorEngine and passes every button click and
 * accepted key press to an engine method, then calls refresh(), which copies the engine's display
 * text and tape into the widgets. No button and neither the display nor the tape takes focus, so
 * keyboard input reaches keyPressEvent. accept() takes the engine's result before the dialog
 * closes.
 */
#include "calculatordialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CalculatorDialog::CalculatorDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Calculator"));

    m_prompt = new QLabel(this);
    m_prompt->hide();

    m_display = new QLineEdit(this);
    m_display->setReadOnly(true);
    m_display->setAlignment(Qt::AlignRight);
    m_display->setFocusPolicy(Qt::NoFocus);
    m_display->setAccessibleName(tr("Display"));
    QFont big = m_display->font();
    // The display's font is 1.4 times the default, e.g. 10 pt becomes 14 pt.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    m_display->setFont(big);

    m_tape = new QListWidget(this);
    m_tape->setFocusPolicy(Qt::NoFocus);
    m_tape->setAccessibleName(tr("Tape"));
    m_tape->setMinimumWidth(110);

    // Buttons take no focus, so every key reaches the dialog.
    auto *grid = new QGridLayout;
    auto addButton = [&](const QString &text, const QString &name, int row, int col, auto action, int colSpan = 1) {
        auto *b = new QPushButton(text, this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setAccessibleName(name);
        b->setMinimumSize(36, 30);
        grid->addWidget(b, row, col, 1, colSpan);
        // Each button runs its engine action and then refreshes, so after a click the display and
        // tape match the engine.
        connect(b, &QPushButton::clicked, this, [this, action] {
            action();
            refresh();
        });
    };
    addButton(QStringLiteral("C"), tr("Clear"), 0, 0, [this] { m_engine.clear(); });
    addButton(QStringLiteral("CE"), tr("Clear entry"), 0, 1, [this] { m_engine.clearEntry(); });
    addButton(QStringLiteral("\u2190"), tr("Backspace"), 0, 2, [this] { m_engine.backspace(); });
    addButton(QStringLiteral("/"), tr("Divide"), 0, 3, [this] { m_engine.operation(u'/'); });
    // Both tables are indexed by digit: 7, 8 and 9 lie on row 1, 4 to 6 on row 2, 1 to 3 on row 3,
    // and 0 on row 4, column 1; digit 5, for example, lands at row 2, column 1.
    const int digitRow[10] = {4, 3, 3, 3, 2, 2, 2, 1, 1, 1};
    const int digitCol[10] = {1, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    for (int d = 0; d <= 9; ++d)
        addButton(QString::number(d), QString::number(d), digitRow[d], digitCol[d], [this, d] { m_engine.digit(d); });
    addButton(QStringLiteral("*"), tr("Multiply"), 1, 3, [this] { m_engine.operation(u'*'); });
    addButton(QStringLiteral("-"), tr("Subtract"), 2, 3, [this] { m_engine.operation(u'-'); });
    addButton(QStringLiteral("+"), tr("Add"), 3, 3, [this] { m_engine.operation(u'+'); });
    addButton(QStringLiteral("\u00b1"), tr("Change sign"), 4, 0, [this] { m_engine.negate(); });
    addButton(QStringLiteral("."), tr("Decimal point"), 4, 2, [this] { m_engine.point(); });
    addButton(QStringLiteral("="), tr("Equals"), 4, 3, [this] { m_engine.equals(); });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    for (QAbstractButton *b : buttons->buttons()) {
        b->setFocusPolicy(Qt::NoFocus);
        // Not auto-default, so no button becomes the default when it would get focus.
        static_cast<QPushButton *>(b)->setAutoDefault(false);
    }
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Cancel"));
    // OK goes through the accept() override so the result is taken first; Cancel goes straight to
    // QDialog::reject and leaves resultText() as it was.
    connect(buttons, &QDialogButtonBox::accepted, this, &CalculatorDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *left = new QVBoxLayout;
    left->addWidget(m_prompt);
    left->addWidget(m_display);
    left->addLayout(grid);
    auto *body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(m_tape);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);

    // The dialog itself holds focus, since none of its children take it.
    setFocusPolicy(Qt::StrongFocus);
    // The display shows the engine's starting "0" from the first paint.
    refresh();
}

void CalculatorDialog::setStartValue(const QString &text)
{
    m_engine.start(text);
    refresh();
}

void CalculatorDialog::setPrompt(const QString &text)
{
    m_prompt->setText(text);
    // A prompt of only whitespace hides the label.
    m_prompt->setVisible(!text.trimmed().isEmpty());
}

void CalculatorDialog::accept()
{
    // The engine's result() finishes any pending operation first; refreshing shows that final step
    // on the tape before the dialog closes.
    m_result = m_engine.result();
    refresh();
    QDialog::accept();
}

void CalculatorDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F1: emit helpRequested(m_helpKeyword); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: accept(); return;
    case Qt::Key_Backspace:
        m_engine.backspace();
        refresh();
        return;
    case Qt::Key_Delete:
        m_engine.clearEntry();
        refresh();
        return;
    default: break;
    }
    const QString t = event->text();
    // A single typed character without Ctrl or Alt goes to the engine; any it does not take,
    // Escape among them, falls through to QDialog, which rejects on Escape.
    if (t.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && m_engine.key(t.front())) {
        refresh();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CalculatorDialog::refresh()
{
    m_display->setText(m_engine.display());
    // The tape is rebuilt whole and scrolled to its newest line.
    m_tape->clear();
    m_tape->addItems(m_engine.tape());
    m_tape->scrollToBottom();
}
