#pragma once

// "View and Print Defaults": how the user likes to view and print reports,
// globally or for one report, kept in the user INI file (userIniFile).
// The global values live in "Thumb15" and "PrintPreview15", the report's
// own in its section "<report title>15". The printing options are always
// the report's own; the others go to the report's section, or with "Save as
// global defaults" to the global sections (and the report's own copies of
// them are removed).

#include "pvbase/pvbase.h"

#include <QDialog>
#include <QHash>

class CheckedSpinBox;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class ValueLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

class UserDefaultsWindow : public QDialog
{
    Q_OBJECT
public:
    // `section` is the report's section name (cut to 32 characters).
    UserDefaultsWindow(PreviewSession &s, const QString &section, QWidget *parent = nullptr);
    ~UserDefaultsWindow() override;

    enum Tab { General, ImageSizePortrait, ImageSizeLandscape, Colors, Printing };

    QString section() const { return m_section; }
    QTabWidget *sheet() const { return m_sheet; }
    QWidget *tab(Tab t) const { return m_tabs[t]; }
    // Shows tab `t` as the user does by clicking it.
    void selectTab(Tab t);

    QCheckBox *pageViewBox(int n) const { return m_pageView[n]; }     // 0, 1, 2: the 2-, 4-, 6-page view
    QRadioButton *startOption(int n) const { return m_start[n - 1]; } // 1 full page .. 4 six pages
    QComboBox *zoomStep() const { return m_zoomStep; }
    QCheckBox *scrollBox() const { return m_scroll; }
    QCheckBox *disableDeleteBox() const { return m_standardDelete; }
    QRadioButton *fullPageOption(bool landscape, int n) const { return m_size[landscape].fullPage[n - 1]; } // 1..3
    CheckedSpinBox *fullPagePercent(bool landscape) const { return m_size[landscape].fullPercent; }
    QRadioButton *thumbZoomOption(bool landscape, int n) const { return m_size[landscape].thumb[n - 1]; } // 1..2
    CheckedSpinBox *thumbZoomPercent(bool landscape) const { return m_size[landscape].thumbPercent; }
    QToolButton *colourBox() const { return m_colourBox; }
    QRadioButton *upOption(int n) const { return m_up[n - 1]; }         // 1..3
    QRadioButton *borderOption(int n) const { return m_border[n - 1]; } // 1..3
    CheckedSpinBox *copies() const { return m_copies; }
    QCheckBox *collateBox() const { return m_collate; }
    QCheckBox *reverseBox() const { return m_reverse; }
    QCheckBox *duplexBox() const { return m_duplex; }
    QCheckBox *saveGlobalBox() const { return m_saveGlobal; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    QString hintTitle() const { return m_hintTitleText; }
    QString hintText() const { return m_hintTextText; }
    // The marked colour as stored (a Windows RGB value, red in the low byte).
    qint32 markedColour() const { return m_marked; }
    QString layoutPicture() const { return m_layoutName; }
    QString collationPicture() const { return m_collationName; }

    // Brings the controls up to date with each other (runs after every
    // change; tests call it after setting a control directly).
    void refresh();

    void reject() override;

private:
    struct SizeControls
    {
        QRadioButton *fullPage[3] = {};
        CheckedSpinBox *fullPercent = nullptr;
        QRadioButton *thumb[2] = {};
        CheckedSpinBox *thumbPercent = nullptr;
    };

    QWidget *buildGeneral();
    QWidget *buildImageSize(bool landscape);
    QWidget *buildColors();
    QWidget *buildPrinting();
    void load();
    void setSizes(bool landscape, qint32 fullPage, qint32 thumb);
    void percentChosen(CheckedSpinBox *box, bool on);
    void checkPercent(CheckedSpinBox *box);
    void tabChanged(int index);
    void focusMoved(QWidget *now);
    void setHintTitle(const QString &t);
    void setHintText(const QString &t);
    void chooseColour();
    void paintColour();
    void save();
    QString fullPageText(bool landscape) const;
    QString thumbText(bool landscape) const;
    QString pageViewText() const;
    int startSequence() const;
    int upCount() const;
    int borderType() const;

    PreviewSession &m_s;
    QString m_section;
    qint16 m_savedCopies = 0;
    bool m_landscape = false;
    qint32 m_marked = 255;
    bool m_refreshing = false;
    QString m_hintTitleText, m_hintTextText, m_layoutName, m_collationName;
    QHash<QWidget *, QString> m_hints;

    QTabWidget *m_sheet = nullptr;
    QWidget *m_tabs[5] = {};
    QCheckBox *m_pageView[3] = {};
    QRadioButton *m_start[4] = {};
    QComboBox *m_zoomStep = nullptr;
    QCheckBox *m_scroll = nullptr, *m_standardDelete = nullptr;
    SizeControls m_size[2];
    QToolButton *m_colourBox = nullptr;
    QRadioButton *m_up[3] = {};
    QRadioButton *m_border[3] = {};
    QGroupBox *m_borders = nullptr;
    QLabel *m_layoutPicture = nullptr, *m_collationPicture = nullptr;
    CheckedSpinBox *m_copies = nullptr;
    QCheckBox *m_collate = nullptr, *m_reverse = nullptr, *m_duplex = nullptr;
    ValueLabel *m_hintTitle = nullptr;
    QPlainTextEdit *m_hintText = nullptr;
    QCheckBox *m_saveGlobal = nullptr;
    QPushButton *m_ok = nullptr, *m_cancel = nullptr, *m_help = nullptr;
};
