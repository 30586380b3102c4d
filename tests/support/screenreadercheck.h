#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStringList>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

// What a screen reader gets of the controls of a window, compared with what
// the window shows.
//
//   QVERIFY2(unreadableTexts(window).isEmpty(), qPrintable(unreadableTexts(window).join('\n')));

namespace screenreader {

// A text as compared: mnemonic marks, ampersands and a closing colon gone
// (a reader says none of them), white space collapsed.
inline QString plain(QString text)
{
    text.remove(u'&');
    text = text.simplified();
    if (text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

// The texts `control` shows on the screen (none when it shows no text).
inline QStringList shownTexts(QWidget *control)
{
    QStringList texts;
    if (auto *l = qobject_cast<QLabel *>(control)) {
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            texts << QTextDocumentFragment::fromHtml(l->text()).toPlainText();
        else
            texts << l->text();
    } else if (auto *t = qobject_cast<QToolButton *>(control)) {
        if (t->toolButtonStyle() != Qt::ToolButtonIconOnly || t->icon().isNull())
            texts << t->text();
    } else if (auto *b = qobject_cast<QAbstractButton *>(control)) {
        texts << b->text();
    } else if (auto *e = qobject_cast<QLineEdit *>(control)) {
        if (e->echoMode() == QLineEdit::Normal)
            texts << e->text();
    } else if (auto *c = qobject_cast<QComboBox *>(control)) {
        if (!c->isEditable()) // an editable one's text is its line edit's
            texts << c->currentText();
    } else if (auto *s = qobject_cast<QAbstractSpinBox *>(control)) {
        texts << s->text();
    } else if (auto *g = qobject_cast<QGroupBox *>(control)) {
        texts << g->title();
    } else if (auto *p = qobject_cast<QProgressBar *>(control)) {
        // A reader says a bar's percentage from its value (below), not its text.
        if (p->isTextVisible() && !p->text().endsWith(u'%'))
            texts << p->text();
    } else if (auto *pe = qobject_cast<QPlainTextEdit *>(control)) {
        texts << pe->toPlainText().left(60);
    } else if (auto *te = qobject_cast<QTextEdit *>(control)) {
        texts << te->toPlainText().left(60);
    }
    QStringList shown;
    for (const QString &t : std::as_const(texts))
        if (const QString p = plain(t); !p.isEmpty())
            shown << p;
    return shown;
}

// Everything a screen reader can get of an accessible object as text: its
// name, value and description and what its text interface holds.
inline QString heardText(QAccessibleInterface *iface)
{
    QStringList heard{iface->text(QAccessible::Name), iface->text(QAccessible::Value),
                      iface->text(QAccessible::Description)};
    if (QAccessibleTextInterface *text = iface->textInterface())
        heard << text->text(0, text->characterCount());
    return plain(heard.join(u' '));
}

} // namespace screenreader

// The visible controls of `window` (itself included) whose shown text a
// screen reader cannot get through the control's accessible object (its
// name, value, description or text), described one a line; empty when a
// reader hears every one. A tab bar's tabs are checked one by one.
inline QStringList unreadableTexts(QWidget *window)
{
    QStringList found;
    QList<QWidget *> controls = window->findChildren<QWidget *>();
    controls.prepend(window);
    for (QWidget *c : std::as_const(controls)) {
        if (!c->isVisibleTo(window) || c->width() <= 0 || c->height() <= 0)
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c);
        if (auto *tabs = qobject_cast<QTabBar *>(c); tabs && iface) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QString shown = screenreader::plain(tabs->tabText(i));
                QAccessibleInterface *tab = iface->child(i);
                if (!shown.isEmpty() && (!tab || !screenreader::heardText(tab).contains(shown)))
                    found << QStringLiteral("tab \"%1\" of %2").arg(shown, c->objectName());
            }
            continue;
        }
        if (auto *bar = qobject_cast<QProgressBar *>(c)) {
            QAccessibleValueInterface *v = iface ? iface->valueInterface() : nullptr;
            if (!v || v->currentValue().toInt() != bar->value())
                found
                    << QStringLiteral("progress bar %1 at %2 is not heard").arg(c->accessibleName()).arg(bar->value());
        }
        const QStringList shown = screenreader::shownTexts(c);
        if (shown.isEmpty())
            continue;
        const QString heard = iface ? screenreader::heardText(iface) : QString();
        for (const QString &s : shown) {
            // A caption of marks only ("...", ">>") is a picture of what the
            // button does: its name says it in words.
            const bool marksOnly = std::none_of(s.begin(), s.end(), [](QChar ch) { return ch.isLetterOrNumber(); });
            if (marksOnly && iface && !iface->text(QAccessible::Name).trimmed().isEmpty())
                continue;
            if (!heard.contains(s))
                found << QStringLiteral("%1 shows \"%2\", a screen reader hears \"%3\"")
                             .arg(QString::fromLatin1(c->metaObject()->className()), s, heard);
        }
    }
    return found;
}

// Fails the test when a screen reader cannot hear a text `window` shows.
#define VERIFY_READABLE(window) \
    do { \
        const QStringList unheard_ = unreadableTexts(window); \
        QVERIFY2(unheard_.isEmpty(), qPrintable(unheard_.join(QLatin1Char('\n')))); \
    } while (false)
