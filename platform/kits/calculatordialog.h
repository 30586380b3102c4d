#pragma once

#include "kits/kits_export.h"

#include "calculatorengine.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;

// The calculator kit's window: a display, a tape of the entries, buttons for
// digits, + - * /, =, C, CE, backspace, sign and decimal point, and OK and
// Cancel. The keyboard works as the buttons do; Enter finishes the pending
// operation and takes the result, Escape cancels.
class KITS_EXPORT CalculatorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CalculatorDialog(QWidget *parent = nullptr);

    // The help page that F1 asks for ("~Calculator_with_tape" unless set).
    void setHelpKeyword(const QString &keyword) { m_helpKeyword = keyword; }
    const QString &helpKeyword() const { return m_helpKeyword; }

    // The value the calculator starts with (see CalculatorEngine::start).
    void setStartValue(const QString &text);
    // A line of text above the display; hidden when empty.
    void setPrompt(const QString &text);
    // The result once the dialog is accepted: blank when the calculator was
    // in the error state.
    QString resultText() const { return m_result; }

    CalculatorEngine &engine() { return m_engine; }

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

signals:
    // F1 was pressed: the caller shows the page of `keyword`.
    void helpRequested(const QString &keyword);

private:
    void refresh();

    CalculatorEngine m_engine;
    QString m_result;
    QLabel *m_prompt = nullptr;
    QLineEdit *m_display = nullptr;
    QListWidget *m_tape = nullptr;
    QString m_helpKeyword = QStringLiteral("~Calculator_with_tape");
};
