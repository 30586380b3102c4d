/*
 * Builds the description prompt (a length-limited entry, its label, and OK and Cancel buttons in a
 * grid) and copies every edit into the caller's shared text, so the result outlives the window. OK
 * goes through accept(), which refuses a blank entry, while Cancel finishes at once.
 */
#include "descriptionwindow.h"

#include "framework/lengthlimit.h"
#include "framework/windowcontrols.h"
#include "runtime/record.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int DescriptionChars = 50;
}

DescriptionWindow::DescriptionWindow(const QString &procedureName, std::shared_ptr<QString> text)
    : ProcedureWindow(procedureName)
    , m_text(std::move(text))
{
    setWindowTitle(QStringLiteral("Please Enter Structure Description"));
    m_entry = new QLineEdit;
    limitLength(m_entry, DescriptionChars);
    // Wide enough for the full 50 characters plus two more as margin, that is 52 times the font's
    // average character width.
    m_entry->setMinimumWidth(m_entry->fontMetrics().averageCharWidth() * (DescriptionChars + 2));
    auto *prompt = new QLabel(QStringLiteral("Structure Description:"));
    prompt->setBuddy(m_entry);
    m_ok = makeButton(QStringLiteral("&OK"));
    m_ok->setDefault(true);
    m_cancel = makeButton(QStringLiteral("&Cancel"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(prompt, 0, 0);
    layout->addWidget(m_entry, 0, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons, 1, 0, 1, 2);
    layout->setRowStretch(2, 1); // a maximised window keeps its controls at the top

    connect(m_ok, &QPushButton::clicked, this, &DescriptionWindow::accept);
    // The caller reads the text once the window has gone: it follows the entry.
    connect(m_entry, &QLineEdit::textChanged, this, [this](const QString &typed) {
        // A null text pointer is allowed; the edits then stay only in the entry.
        if (m_text)
            *m_text = clipped(typed);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(ResponseCancelled); });
    m_entry->setFocus();
}

void DescriptionWindow::accept()
{
    // An entry of blanks alone clips to empty and is refused like an empty one; the window stays
    // open with the focus back in the entry.
    if (clipped(m_entry->text()).isEmpty()) {
        m_entry->setFocus();
        return;
    }
    finish(ResponseCompleted);
}
