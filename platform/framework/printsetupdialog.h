#pragma once

#include "framework/framework_export.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QPrinter;
class QRadioButton;

// The printer set-up: which printer the program prints on, its paper and
// the orientation, with OK and Cancel. It prints nothing. OK applies the
// choice to the printer given (which the reports print on); Cancel leaves it
// as it was.
class FRAMEWORK_EXPORT PrintSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PrintSetupDialog(QPrinter *printer, QWidget *parent = nullptr);

    QComboBox *printerBox() const { return m_printers; }
    QComboBox *paperBox() const { return m_paper; }
    QRadioButton *portraitButton() const { return m_portrait; }
    QRadioButton *landscapeButton() const { return m_landscape; }
    QDialogButtonBox *buttons() const { return m_buttons; }

    void accept() override;

private:
    // Fills the paper list with what the chosen printer takes, keeping the
    // paper chosen when the printer takes it too.
    void fillPaper();

    QPrinter *m_printer;
    QComboBox *m_printers = nullptr;
    QComboBox *m_paper = nullptr;
    QRadioButton *m_portrait = nullptr;
    QRadioButton *m_landscape = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
