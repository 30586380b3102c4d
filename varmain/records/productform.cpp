/*
 * Builds the form that adds, changes or deletes one Products record: four tabs of entries, check
 * boxes and buttons, with the image and a summary panel below. Each add helper binds its widget to
 * a record field through UpdateForm and registers it for history. It then files the widget in a
 * hash keyed by field (entries, checks, calendar buttons, pickers), so the accessors and click
 * handlers can find it later. Lookup entries are filed by entry instead, and they and the date
 * entries get this window as their event filter. Calendar and picker buttons call pickDate and
 * pickFile with their field, and the summary follows three of the entries.
 */
#include "productform.h"

#include "datestepkeys.h"

#include "dictionary/dictionary.h"
#include "framework/drawnicons.h"
#include "framework/pictureentry.h"
#include "framework/shell.h"
#include "framework/windowcontrols.h"
#include "lookupwindows.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Widths in average characters of the entries of each picture width.
int charsWide(const QString &picture)
{
    // Dates take 12 characters and numbers 15. Any other picture takes its number after the
    // two-letter prefix plus two, capped at 60: "@s40" gives 42, "@s3" gives 5 and "@s120" gives
    // 60.
    if (picture.startsWith(u"@d"))
        return 12;
    if (picture.startsWith(u"@n"))
        return 15;
    // toInt gives 0 when the rest is not a plain number, which yields a width of 2.
    const int n = picture.mid(2).toInt();
    return n > 60 ? 60 : n + 2;
}

} // namespace

ProductFormWindow::ProductFormWindow(int request, const Record &record)
    : UpdateForm(QStringLiteral("UpdateProducts"), ProductsAccess, ProductsRelations, request, record)
{
    initRecordsHelp();
    setWindowTitle(QStringLiteral("Update Products"));
    setWindowIcon(drawnIcon(u"product5.ico"));
    setRecordName(QStringLiteral("Product"));
    setHelpKeyword(QStringLiteral("~UpdateProducts"));
    setAskRecordAdded(true);

    // The tabs must be built before the loop below, because that loop reads entries the builders
    // file in m_entries.
    m_sheet = new QTabWidget;
    m_sheet->addTab(buildGeneralTab(), QStringLiteral("&General"));
    m_sheet->addTab(buildPricingTab(), QStringLiteral("&Pricing"));
    m_sheet->addTab(buildGeneral2Tab(), QStringLiteral(" General &2"));
    m_sheet->addTab(buildMemoTab(), QStringLiteral("Order Link - &Memo"));

    m_image = new QLabel;
    m_image->setFrameShape(QFrame::Panel);
    m_image->setFrameShadow(QFrame::Sunken);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setFixedSize(300, 176);
    m_image->setAccessibleName(QStringLiteral("Product Image"));

    auto *below = new QHBoxLayout;
    below->addWidget(m_image);
    below->addWidget(buildSummaryPanel(), 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_sheet);
    layout->addLayout(below);

    // entryOf returns null for a field not yet added, and a null sender would make no connection.
    // The summary therefore depends on these three entries existing by now.
    for (PictureEntry *e : {entryOf(PRO::Description), entryOf(PRO::MFG), entryOf(PRO::PCategory)})
        connect(e, &QLineEdit::textChanged, this, &ProductFormWindow::refreshSummary);
}

ProductFormWindow::~ProductFormWindow() = default;

PictureEntry *ProductFormWindow::entryOf(int field) const { return m_entries.value(field); }

QCheckBox *ProductFormWindow::checkOf(int field) const { return m_checks.value(field); }

QLabel *ProductFormWindow::prompt(const QString &text) { return new QLabel(text); }

// The tip serves as tooltip and status tip. When there is no prompt label it is also the
// accessible name, so prompt-less entries such as the link fields still have one.
PictureEntry *ProductFormWindow::addEntry(int field, const QString &picture, const QString &tip, QLabel *prompt)
{
    PictureEntry *e = bindEntry(new PictureEntry(picture), field, prompt);
    e->setToolTip(tip);
    e->setStatusTip(tip);
    if (!prompt)
        e->setAccessibleName(tip);
    e->setMinimumWidth(e->fontMetrics().averageCharWidth() * charsWide(picture));
    addHistoryField(e, field);
    // QHash::insert replaces an earlier entry for the same field, so a second entry on one field
    // would be unreachable through entryOf.
    m_entries.insert(field, e);
    // Caps after the minimum from charsWide: a currency code ranges from 5 to 7 characters, and a
    // number from 15 to 20.
    if (picture == u"@s3")
        e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 7);
    else if (picture.startsWith(u"@n"))
        e->setMaximumWidth(e->fontMetrics().averageCharWidth() * 20);
    // Date entries get the step keys and also this window's eventFilter, on top of any lookup
    // filter.
    if (picture.startsWith(u"@d")) {
        installDateStepKeys(e);
        e->installEventFilter(this);
    }
    return e;
}

QCheckBox *ProductFormWindow::addCheck(int field, const QString &caption, const QString &tip)
{
    // Check boxes go into m_checks, not m_entries, so entryOf returns null for their fields.
    QCheckBox *box = bindCheck(new QCheckBox(caption), field);
    box->setToolTip(tip);
    box->setStatusTip(tip);
    addHistoryField(box, field);
    m_checks.insert(field, box);
    return box;
}

void ProductFormWindow::addLookup(PictureEntry *entry, int number)
{
    // Chooses the file, key field and key a value is looked up in. Numbers 1 and 3 (manufacturer,
    // places to buy) use vendor names, 2 uses currency codes and 8 product categories. Any other
    // number falls to the download descriptions; the form passes 9 for that.
    switch (number) {
    case 1:
    case 3: m_lookups.insert(entry, Lookup{number, VendorsAccess, VEN::VendorName, VEN::KEYVENDORNAME}); break;
    case 2: m_lookups.insert(entry, Lookup{number, CurrencyAccess, CUR::ISO3CODE, CUR::KEYISO3CODE}); break;
    case 8: m_lookups.insert(entry, Lookup{number, LookupAccess, LOO::PCATEGORY, LOO::KEYCATEGORYP}); break;
    default: m_lookups.insert(entry, Lookup{number, LookupAccess, LOO::DESCFILE, LOO::KEYDESCFILE}); break;
    }
    // The lookup itself is driven from this window's event filter on the entry, which finds its
    // Lookup in m_lookups by the entry pointer.
    entry->installEventFilter(this);
}

QPushButton *ProductFormWindow::addCalendarButton(int field)
{
    // The button has no caption, only an icon, so its accessible name is set explicitly.
    QPushButton *b = makeButton(QString(), QStringLiteral("Popup Calendar"), this);
    b->setIcon(drawnIcon(u"CAL4.ICO"));
    b->setAccessibleName(QStringLiteral("Popup Calendar"));
    // With TabFocus a mouse click does not move the keyboard focus from the entry onto the button.
    b->setFocusPolicy(Qt::TabFocus);
    // field is captured by value, so each button picks the date of its own field.
    connect(b, &QPushButton::clicked, this, [this, field] { pickDate(field); });
    m_calendarButtons.insert(field, b);
    return b;
}

QPushButton *ProductFormWindow::addPicker(int field, const QString &caption, const QString &tip)
{
    QPushButton *b = makeButton(caption, tip, this);
    return connectPicker(field, b);
}

QPushButton *ProductFormWindow::addLinkPicker(int field, const QString &name, const QString &tip)
{
    return connectPicker(field, makePickerButton(name, tip, this));
}

// Both kinds of picker end here, so pickerButton finds either by field; a second picker on one
// field would replace the first.
QPushButton *ProductFormWindow::connectPicker(int field, QPushButton *b)
{
    connect(b, &QPushButton::clicked, this, [this, field] { pickFile(field); });
    m_pickers.insert(field, b);
    return b;
}

// Layout of the grid: column 0 holds prompts, column 1 the entries (spanning column 2 when there
// is no picker) and column 2 the link pickers. Stretching column 1 and row 7 gives spare space to
// the entries and leaves the rows at the top.
QWidget *ProductFormWindow::buildGeneralTab()
{
    auto *tab = new QWidget;
    auto *g = new QGridLayout(tab);
    QLabel *p = prompt(QStringLiteral("&Description"));
    g->addWidget(p, 0, 0);
    g->addWidget(addEntry(PRO::Description, QStringLiteral("@s35"), QStringLiteral("Description or Product Name"), p),
                 0, 1, 1, 2);
    p = prompt(QStringLiteral("M&FG"));
    g->addWidget(p, 1, 0);
    PictureEntry *mfg = addEntry(PRO::MFG, QStringLiteral("@s40"), QStringLiteral("Manufacturer"), p);
    // The lookup must be added after addEntry, since it is keyed by the entry that addEntry
    // returns.
    addLookup(mfg, 1);
    g->addWidget(mfg, 1, 1, 1, 2);
    // The image picker stands in the prompt column; its entry has no prompt label and so is named
    // by its tip.
    g->addWidget(
        addPicker(PRO::PictureFile, QStringLiteral("P&roduct Image"), QStringLiteral("Lookup Product Image File")), 2,
        0);
    g->addWidget(addEntry(PRO::PictureFile, QStringLiteral("@s120"), QStringLiteral("Product Image File")), 2, 1, 1, 2);
    p = prompt(QStringLiteral("E&xtended Desc."));
    g->addWidget(p, 3, 0);
    g->addWidget(addEntry(PRO::ExtendDesc, QStringLiteral("@s60"), QStringLiteral("Extended Description"), p), 3, 1, 1,
                 2);
    g->addWidget(new QLabel(QStringLiteral("Local Link")), 4, 0);
    g->addWidget(addEntry(PRO::LLink, QStringLiteral("@s120"), QStringLiteral("Local Link")), 4, 1);
    g->addWidget(
        addLinkPicker(PRO::LLink, QStringLiteral("Lookup Local Link"), QStringLiteral("Lookup a Local HTML File")), 4,
        2);
    g->addWidget(new QLabel(QStringLiteral("Internet Link")), 5, 0);
    g->addWidget(addEntry(PRO::ILink, QStringLiteral("@s120"), QStringLiteral("Internet Link")), 5, 1);
    g->addWidget(
        addLinkPicker(PRO::ILink, QStringLiteral("Lookup Internet Link"), QStringLiteral("Lookup a HTML File")), 5, 2);
    g->addWidget(new QLabel(QStringLiteral("PDF Link")), 6, 0);
    // The PDF picker gets the default empty tip.
    g->addWidget(addLinkPicker(PRO::PDFLink, QStringLiteral("Lookup PDF Link")), 6, 2);
    g->addWidget(addEntry(PRO::PDFLink, QStringLiteral("@s120"), QStringLiteral("PDF Link")), 6, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(7, 1);
    return tab;
}

QWidget *ProductFormWindow::buildPricingTab()
{
    // One Place per place to buy: the fields of prices 1 to 3 with their captions. An empty
    // refPrompt means no reference label.
    struct Place
    {
        int price, iso, cu, store, date, shipping, note, ref;
        const char *pricePrompt, *cuCaption, *datePrompt, *shipPrompt, *refPrompt, *datePicture;
    };
    const Place places[] = {
        {PRO::Price, PRO::Iso3code1, PRO::CU1, PRO::Store1, PRO::Date1, PRO::Shipping1, PRO::PTBNote1, PRO::PTBRefN1,
         "P&rice", "CU1", "Date", "&Shipping", "Re&f.#", "@d17"},
        {PRO::Price2, PRO::Iso3code2, PRO::CU2, PRO::Store2, PRO::Date2, PRO::Shipping2, PRO::PTBNote2, PRO::PTBRefN2,
         "Pri&ce 2", "CU2", "Date 2", "Sh&ipping 2", "", "@d17B"},
        {PRO::Price3, PRO::Iso3code3, PRO::CU3, PRO::Store3, PRO::Date3, PRO::Shipping3, PRO::PTBNote3, PRO::PTBRefN3,
         "Price &3", "CU3", "Date 3", "Shipping 3", "", "@d17B"},
    };
    auto *tab = new QWidget;
    auto *v = new QVBoxLayout(tab);
    // n numbers the tips, so place 2 gives "Price 2", "Currency Code - Price 2" and "Note 2 -
    // Place To Buy".
    int n = 1;
    for (const Place &pl : places) {
        const QString k = QString::number(n);
        auto *box = new QGroupBox;
        auto *g = new QGridLayout(box);
        QLabel *p = prompt(QString::fromLatin1(pl.pricePrompt));
        g->addWidget(p, 0, 0);
        g->addWidget(addEntry(pl.price, QStringLiteral("@n14.2B"), QStringLiteral("Price ") + k, p), 0, 1);
        PictureEntry *iso = addEntry(pl.iso, QStringLiteral("@s3"), QStringLiteral("Currency Code - Price ") + k);
        // Lookup number 2 checks the code against the currency file.
        addLookup(iso, 2);
        g->addWidget(iso, 0, 2);
        g->addWidget(addCheck(pl.cu, QString::fromLatin1(pl.cuCaption), QStringLiteral("Competitive/Upgrade ") + k), 0,
                     3);
        PictureEntry *store = addEntry(pl.store, QStringLiteral("@s40"), QStringLiteral("Place To Buy ") + k);
        // Lookup number 3 checks the place to buy against vendor names, like the manufacturer.
        addLookup(store, 3);
        g->addWidget(store, 0, 4, 1, 2);

        p = prompt(QString::fromLatin1(pl.datePrompt));
        g->addWidget(p, 1, 0);
        auto *dateRow = new QHBoxLayout;
        dateRow->addWidget(addCalendarButton(pl.date));
        dateRow->addWidget(
            addEntry(pl.date, QString::fromLatin1(pl.datePicture), QStringLiteral("Date of Place to Buy ") + k, p));
        g->addLayout(dateRow, 1, 1);
        p = prompt(QString::fromLatin1(pl.shipPrompt));
        g->addWidget(p, 1, 2, 1, 2, Qt::AlignRight);
        g->addWidget(addEntry(pl.shipping, QStringLiteral("@n9.2B"), QStringLiteral("Shipping Price ") + k, p), 1, 4);

        g->addWidget(addEntry(pl.note, QStringLiteral("@s40"), QStringLiteral("Note %1 - Place To Buy").arg(n)), 2, 1,
                     1, 3);
        // Only the first place has a reference prompt. For places 2 and 3 p is null, so their
        // reference entries take the tip as accessible name.
        p = *pl.refPrompt ? prompt(QString::fromLatin1(pl.refPrompt)) : nullptr;
        if (p)
            g->addWidget(p, 2, 4, Qt::AlignRight);
        g->addWidget(
            addEntry(pl.ref, QStringLiteral("@s20"), QStringLiteral("Reference Number %1 - Place To Buy").arg(n), p), 2,
            5);
        g->setColumnStretch(4, 1);
        // Each group box has its own grid, so every box is given the same minimum prompt-column
        // width, measured on "Price 2" plus 8 pixels.
        g->setColumnMinimumWidth(0, fontMetrics().horizontalAdvance(QStringLiteral("Price 2")) + 8);
        v->addWidget(box);
        ++n;
    }
    v->addStretch(1);
    return tab;
}

QWidget *ProductFormWindow::buildGeneral2Tab()
{
    auto *tab = new QWidget;
    auto *g = new QGridLayout(tab);
    QLabel *p = prompt(QStringLiteral("&Serial Number"));
    g->addWidget(p, 0, 0);
    g->addWidget(addEntry(PRO::SerialN, QStringLiteral("@s20"), QStringLiteral("Serial Number"), p), 0, 1);
    p = prompt(QStringLiteral(" Category"));
    g->addWidget(p, 0, 2);
    PictureEntry *category = addEntry(PRO::PCategory, QStringLiteral("@s40"), QStringLiteral("Category - Product"), p);
    // Lookup number 8 checks the category against the product-category list.
    addLookup(category, 8);
    g->addWidget(category, 0, 3, 1, 3);

    p = prompt(QStringLiteral("&Cost"));
    g->addWidget(p, 1, 0);
    g->addWidget(addEntry(PRO::Cost, QStringLiteral("@n14.2B"), QStringLiteral("Cost"), p), 1, 1);
    p = prompt(QStringLiteral("S&RP"));
    g->addWidget(p, 1, 2);
    g->addWidget(addEntry(PRO::SRP, QStringLiteral("@n14.2B"), QStringLiteral("Suggested Retail Price"), p), 1, 3);
    p = prompt(QStringLiteral("SRP &Date"));
    g->addWidget(p, 1, 4);
    auto *srpDate = new QHBoxLayout;
    srpDate->addWidget(addCalendarButton(PRO::SRPDate));
    srpDate->addWidget(
        addEntry(PRO::SRPDate, QStringLiteral("@d17"), QStringLiteral("Date - Suggested Retail Price"), p));
    g->addLayout(srpDate, 1, 5);

    g->addWidget(addCheck(PRO::Tax, QStringLiteral("Tax"), QStringLiteral("Tax Checkbox")), 2, 0);
    p = prompt(QStringLiteral("&Tax Amount"));
    g->addWidget(p, 2, 2);
    g->addWidget(addEntry(PRO::TaxAmount, QStringLiteral("@n11.2"), QStringLiteral("Tax Amount"), p), 2, 3);
    g->addWidget(addCheck(PRO::Own, QStringLiteral("Own"), QStringLiteral("Own Checkbox")), 2, 4);

    // The download-file group.
    auto *box = new QGroupBox;
    auto *d = new QGridLayout(box);
    // The click handler reads the FLink entry at click time. It opens whatever is typed then, not
    // the saved value, and by then the entry exists because it is added further down.
    m_download = makeButton(QStringLiteral("D&ownload File"), QString(), this);
    // The shell's result is not tested: a link that cannot be opened shows nothing.
    connect(m_download, &QPushButton::clicked, this, [this] { OpenLinkWithShell(this, entryOf(PRO::FLink)->text()); });
    d->addWidget(m_download, 0, 0);
    p = prompt(QStringLiteral("Descr&iption of File"));
    d->addWidget(p, 0, 1, Qt::AlignRight);
    PictureEntry *desc = addEntry(PRO::DescFile, QStringLiteral("@s40"), QStringLiteral("Description of File"), p);
    // 9 has no case of its own in addLookup and takes the default: the download-description list.
    addLookup(desc, 9);
    d->addWidget(desc, 0, 2, 1, 3);
    p = prompt(QStringLiteral("Size of Fi&le"));
    d->addWidget(p, 1, 0);
    d->addWidget(addEntry(PRO::SizeFile, QStringLiteral("@n10"), QStringLiteral("Size of File"), p), 1, 1);
    p = prompt(QStringLiteral("D&ate of File"));
    d->addWidget(p, 1, 2, Qt::AlignRight);
    auto *fileDate = new QHBoxLayout;
    fileDate->addWidget(addCalendarButton(PRO::DateFile));
    fileDate->addWidget(addEntry(PRO::DateFile, QStringLiteral("@d17"), QStringLiteral("Date of File"), p));
    d->addLayout(fileDate, 1, 3);
    auto *checks = new QHBoxLayout;
    checks->addWidget(addCheck(PRO::DLFile, QStringLiteral("Downloaded"), QStringLiteral("Downloaded Checkbox")));
    checks->addWidget(addCheck(PRO::LFLoc, QStringLiteral("Local"), QStringLiteral("Local File Install Checkbox")));
    d->addLayout(checks, 1, 4);
    d->addWidget(new QLabel(QStringLiteral("Download Link")), 2, 0);
    d->addWidget(addEntry(PRO::FLink, QStringLiteral("@s120"), QStringLiteral("File Download Link")), 2, 1, 1, 4);
    d->addWidget(addLinkPicker(PRO::FLink, QStringLiteral("Lookup File Download Link")), 2, 5);
    d->addWidget(new QLabel(QStringLiteral("Local Files")), 3, 0);
    d->addWidget(addEntry(PRO::FLocalLink, QStringLiteral("@s120"), QStringLiteral("Local Files Link")), 3, 1, 1, 4);
    d->addWidget(addLinkPicker(PRO::FLocalLink, QStringLiteral("Lookup Local Files Link")), 3, 5);
    d->setColumnStretch(4, 1);
    g->addWidget(box, 3, 0, 1, 6);
    g->setColumnStretch(5, 1);
    g->setRowStretch(4, 1);
    return tab;
}

QWidget *ProductFormWindow::buildMemoTab()
{
    auto *tab = new QWidget;
    auto *g = new QGridLayout(tab);
    g->addWidget(new QLabel(QStringLiteral("Order Link")), 0, 0);
    g->addWidget(addEntry(PRO::OLink, QStringLiteral("@s120"), QStringLiteral("Internet Order Link")), 0, 1);
    g->addWidget(
        addLinkPicker(PRO::OLink, QStringLiteral("Lookup Internet Order Link"), QStringLiteral("Lookup a HTML File")),
        0, 2);
    // The memo is bound with bindText and kept in m_memo, not m_entries, so entryOf returns null
    // for MemoField.
    m_memo = bindText(new QPlainTextEdit, MemoField);
    m_memo->setToolTip(QStringLiteral("Memo"));
    m_memo->setAccessibleName(QStringLiteral("Memo"));
    // Tab moves the focus on instead of typing a tab character into the memo.
    m_memo->setTabChangesFocus(true);
    addHistoryField(m_memo, MemoField);
    g->addWidget(m_memo, 1, 0, 1, 3);
    g->setColumnStretch(1, 1);
    return tab;
}

QWidget *ProductFormWindow::buildSummaryPanel()
{
    auto *panel = new QWidget;
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    m_summary = new QLabel;
    // Plain text keeps field values from being read as rich text.
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFrameShape(QFrame::StyledPanel);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    v->addWidget(m_summary, 1);
    v->addLayout(
        addStandardButtons(QStringLiteral("Save record and exit "), QStringLiteral("Cancel changes and exit")));
    // okButton is asked for only after addStandardButtons has made the buttons; the test guards
    // against a null button.
    if (QAbstractButton *ok = okButton())
        ok->setStatusTip(QStringLiteral("Save record and exit"));

    auto *warning = new QFrame;
    warning->setFrameShape(QFrame::StyledPanel);
    auto *w = new QHBoxLayout(warning);
    auto *icon = new QLabel;
    // The warning icon comes from the current style, drawn at 32 by 32 pixels.
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    w->addWidget(icon);
    w->addWidget(
        new QLabel(QStringLiteral("Do NOT use the Vendor Update Form\nwhile the Product Update Form is Open!")), 1);
    v->addWidget(warning);
    return panel;
}

void ProductFormWindow::refreshSummary()
{
    // Every entry used here is added by the tab builders; a field without an entry would give a
    // null pointer.
    auto text = [this](int field) { return m_entries.value(field)->text().trimmed(); };
    // Three lines, each value trimmed. For description "Widget", a blank MFG and category "Tools"
    // the text is "Widget", "MFG   " and "Cat.   Tools".
    m_summary->setText(text(PRO::Description) + QStringLiteral("\nMFG   ") + text(PRO::MFG)
                       + QStringLiteral("\nCat.   ") + text(PRO::PCategory));
}
