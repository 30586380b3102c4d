#pragma once

#include "framework/updateform.h"

#include <QHash>
#include <QList>

class PictureEntry;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// Registers the product form "UpdateProducts" with the record windows
// (procedures.h), so that every product browse can call it by name. Call
// once before the frame opens.
void registerProductForm();

// The form on which one Products record is added, changed or deleted: four
// tabs with every field and the memo, the product image and a summary below.
//
// Lookup entries (manufacturer, the three places to buy, the three
// currencies, the product category and the download description) look their
// value up when they gain the focus: a value not in its file opens the pick
// list of that file, and the chosen value replaces it (a cancelled pick list
// leaves it). The five date entries step their date with keys (+ and -, Up
// and Down by a week, PgUp/PgDn by a month, Ctrl by a year, Shift for the
// ends of week, month and year, Home for today) and have a calendar button.
// The link buttons pick files through the dialog service; the image keeps
// only its file name, since images are looked for in the data-path folder.
class ProductFormWindow : public UpdateForm
{
    Q_OBJECT
public:
    ProductFormWindow(int request, const Record &record);
    ~ProductFormWindow() override;

    QTabWidget *sheet() const { return m_sheet; }
    // The bound entry of `field` (null for check boxes and the memo).
    PictureEntry *entryOf(int field) const;
    QCheckBox *checkOf(int field) const;
    QPlainTextEdit *memoBox() const { return m_memo; }
    // The calendar button of a date field, the file picker of a link field.
    QPushButton *calendarButton(int field) const { return m_calendarButtons.value(field); }
    QPushButton *pickerButton(int field) const { return m_pickers.value(field); }
    QPushButton *downloadButton() const { return m_download; }
    QLabel *image() const { return m_image; }
    QLabel *summary() const { return m_summary; }

protected:
    int init() override;
    int shutdown() override;
    void primeFields(Record &record) override;
    bool validateRecord() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Lookup
    {
        int number; // the lookup procedure's number (runLookup)
        FileAccess *file;
        int keyField;
        int key;
    };

    QWidget *buildGeneralTab();
    QWidget *buildPricingTab();
    QWidget *buildGeneral2Tab();
    QWidget *buildMemoTab();
    QWidget *buildSummaryPanel();
    PictureEntry *addEntry(int field, const QString &picture, const QString &tip, QLabel *prompt = nullptr);
    QCheckBox *addCheck(int field, const QString &caption, const QString &tip);
    QLabel *prompt(const QString &text);
    void addLookup(PictureEntry *entry, int number);
    QPushButton *addCalendarButton(int field);
    QPushButton *addPicker(int field, const QString &caption, const QString &tip);
    // The "..." picker of a link field, named by its purpose.
    QPushButton *addLinkPicker(int field, const QString &name, const QString &tip = QString());
    QPushButton *connectPicker(int field, QPushButton *b);
    void refreshSummary();
    void showImage();

    void lookUp(PictureEntry *entry);
    ProcedureWindow *lookupWindow(int number, const Record &key);
    void pickDate(int field);
    void pickFile(int field);

    QTabWidget *m_sheet = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QLabel *m_image = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_download = nullptr;
    QHash<int, PictureEntry *> m_entries;
    QHash<int, QCheckBox *> m_checks;
    QHash<int, QPushButton *> m_calendarButtons;
    QHash<int, QPushButton *> m_pickers;
    QHash<PictureEntry *, Lookup> m_lookups;
    bool m_lookupBusy = false;
    bool m_filesOpen = false;
};
