/*
 * Builds the update forms of the Lookup file's three lists and of the currency file. Each form is
 * an UpdateForm bound to its file's access and relations objects, with the request and record its
 * browse passed in. LookupFormWindow takes everything that differs between the three lists from
 * its LookupMember: form name, title, prompt, bound field and the refusal texts. Each constructor
 * binds its entries to record fields, registers them for history and adds the standard buttons.
 * validateRecord then refuses a record that no list key would show.
 */
#include "dictionary/dictionary.h"
#include "framework/pictureentry.h"
#include "lookupwindows.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Only a reference to member is kept, so the LookupMember must live at least as long as the
// window.
LookupFormWindow::LookupFormWindow(const LookupMember &member, int request, const Record &record)
    : UpdateForm(member.form, LookupAccess, LookupRelations, request, record)
    , m_member(member)
{
    initRecordsHelp();
    setWindowTitle(member.formTitle);
    setRecordName(QStringLiteral("Lookup"));
    // All three lists share one help keyword, whatever the member.
    setHelpKeyword(QStringLiteral("~BrowseCategory"));

    // The controls sit on a sheet with one untitled tab.
    auto *sheet = new QFrame;
    sheet->setFrameShape(QFrame::StyledPanel);
    auto *fields = new QFormLayout(sheet);
    auto *prompt = new QLabel(member.prompt);
    // The entry is bound to whichever field the member names, so the same code edits LOO:CATEGORY,
    // LOO:PCATEGORY or LOO:DESCFILE.
    m_entry = bindEntry(new PictureEntry(QStringLiteral("@s40")), member.field, prompt);
    // 42 average characters: the 40 of the @s40 picture plus two for the frame.
    m_entry->setMinimumWidth(m_entry->fontMetrics().averageCharWidth() * 42);
    fields->addRow(prompt, m_entry);
    addHistoryField(m_entry, member.field);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sheet);
    layout->addLayout(
        addStandardButtons(QStringLiteral("Save record and exit"), QStringLiteral("Cancel changes and exit")));
}

// Only the member's own field is tested, and the refusal shows that member's blankTitle and
// blankText.
bool LookupFormWindow::validateRecord()
{
    // The list's key leaves blank values out: such a record would never show.
    return requireField(m_member.field, m_member.blankTitle, m_member.blankText);
}

CurrencyFormWindow::CurrencyFormWindow(int request, const Record &record)
    : UpdateForm(QStringLiteral("UpdateCurrency"), CurrencyAccess, CurrencyRelations, request, record)
{
    initRecordsHelp();
    setWindowTitle(QStringLiteral("Update the Currency File"));
    setRecordName(QStringLiteral("Currency"));
    setHelpKeyword(QStringLiteral("~BrowseCurrency"));

    auto *sheet = new QTabWidget;
    auto *general = new QWidget;
    auto *fields = new QFormLayout(general);
    auto *codePrompt = new QLabel(QStringLiteral("ISO 4217 "));
    m_code = bindEntry(new PictureEntry(QStringLiteral("@s3")), CUR::ISO3CODE, codePrompt);
    // A maximum, not a minimum, keeps the three-letter code narrow (8 characters) while the name
    // column takes the rest.
    m_code->setMaximumWidth(m_code->fontMetrics().averageCharWidth() * 8);
    auto *namePrompt = new QLabel(QStringLiteral(" Currency"));
    m_name = bindEntry(new PictureEntry(QStringLiteral("@s45")), CUR::CURRENCY, namePrompt);
    // 46 characters: the 45 of the @s45 picture plus one.
    m_name->setMinimumWidth(m_name->fontMetrics().averageCharWidth() * 46);
    fields->addRow(codePrompt, m_code);
    fields->addRow(namePrompt, m_name);
    sheet->addTab(general, QStringLiteral("General"));
    addHistoryField(m_code, CUR::ISO3CODE);
    addHistoryField(m_name, CUR::CURRENCY);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sheet);
    layout->addLayout(addStandardButtons());
}

bool CurrencyFormWindow::validateRecord()
{
    // A blank code still lists under the name and a blank name under the
    // code; with both blank neither key lists the record.
    if (!record().isBlank(CUR::ISO3CODE) || !record().isBlank(CUR::CURRENCY))
        return true;
    // This line is reached only when both fields are blank, and the refusal is raised against the
    // code field.
    return requireField(CUR::ISO3CODE, QStringLiteral("Blank Currency"),
                        QStringLiteral("Please type an ISO 4217 code or a currency name.|"
                                       "A currency without either would be saved but never listed."));
}
