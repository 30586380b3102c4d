#pragma once

#include "framework/procedurewindow.h"

#include <QString>
#include <memory>

class QLineEdit;
class QPushButton;

// "Please Enter Structure Description": asks the description under which a
// saved import map or a saved export field selection is stored. One entry of
// 50 characters, starting blank.
//
// "&OK" refuses a blank entry (the focus goes back to it) and closes
// otherwise; "&Cancel" and the close box close at once. However the window
// closes, the entry's clipped text is left in `text` (blank when none), so a
// description typed before "&Cancel" counts like one confirmed with "&OK";
// only a blank text means "store nothing".
class DescriptionWindow : public ProcedureWindow
{
    Q_OBJECT
public:
    // `procedureName` names the window's INI section ("GetImpDesc",
    // "GetOtlyDesc"); `text` receives the result when the window closes.
    DescriptionWindow(const QString &procedureName, std::shared_ptr<QString> text);

    QLineEdit *entry() const { return m_entry; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void accept();

    std::shared_ptr<QString> m_text;
    QLineEdit *m_entry;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
