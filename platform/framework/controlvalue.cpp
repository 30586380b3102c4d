#include "controlvalue.h"

#include "entrypicture.h"
#include "runtime/daynumber.h"
#include "runtime/decimal.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

namespace ControlValue {

bool update(QWidget *control)
{
    if (auto *p = dynamic_cast<PictureControl *>(control))
        return p->updateFromScreen();
    return true;
}

QString contents(QWidget *control)
{
    if (!control)
        return {};
    if (auto *p = dynamic_cast<PictureControl *>(control))
        return p->storedValue();
    if (auto *e = qobject_cast<QLineEdit *>(control))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(control))
        return c->currentText();
    if (auto *t = qobject_cast<QPlainTextEdit *>(control))
        return t->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(control))
        return t->toPlainText();
    if (auto *s = qobject_cast<QSpinBox *>(control))
        return QString::number(s->value());
    if (auto *s = qobject_cast<QDoubleSpinBox *>(control))
        return QString::number(s->value(), 'f', s->decimals());
    if (auto *d = qobject_cast<QDateEdit *>(control))
        return QString::number(DayNumber::fromQDate(d->date()));
    return {};
}

bool isDateControl(QWidget *control)
{
    if (auto *p = dynamic_cast<PictureControl *>(control))
        return EntryPicture::isDate(p->picture());
    return qobject_cast<QDateEdit *>(control) != nullptr;
}

bool change(QWidget *control, const QString &value)
{
    if (!control || !control->isEnabled())
        return false;
    if (auto *e = qobject_cast<QLineEdit *>(control); e && e->isReadOnly())
        return false;
    if (auto *p = dynamic_cast<PictureControl *>(control)) {
        p->changeStoredValue(value);
        return true;
    }
    if (auto *e = qobject_cast<QLineEdit *>(control)) {
        e->setText(value);
        emit e->textEdited(value);
        return true;
    }
    if (auto *c = qobject_cast<QComboBox *>(control)) {
        if (c->isEditable()) {
            c->setEditText(value);
            return true;
        }
        const int i = c->findText(value);
        if (i < 0)
            return false;
        c->setCurrentIndex(i);
        return true;
    }
    if (auto *t = qobject_cast<QPlainTextEdit *>(control)) {
        if (t->isReadOnly())
            return false;
        t->setPlainText(value);
        return true;
    }
    if (auto *t = qobject_cast<QTextEdit *>(control)) {
        if (t->isReadOnly())
            return false;
        t->setPlainText(value);
        return true;
    }
    if (auto *s = qobject_cast<QAbstractSpinBox *>(control); s && s->isReadOnly())
        return false;
    if (auto *s = qobject_cast<QSpinBox *>(control)) {
        const auto d = Decimal::parse(value);
        if (!d)
            return false;
        const auto whole = d->rescaled(0);
        if (!whole)
            return false;
        s->setValue(int(qBound(qint64(s->minimum()), whole->units(), qint64(s->maximum()))));
        return true;
    }
    if (auto *s = qobject_cast<QDoubleSpinBox *>(control)) {
        const auto d = Decimal::parse(value);
        if (!d)
            return false;
        s->setValue(d->toDouble());
        return true;
    }
    if (auto *d = qobject_cast<QDateEdit *>(control)) {
        const QDate date = DayNumber::toQDate(value.trimmed().toInt());
        if (!date.isValid())
            return false;
        d->setDate(date);
        return true;
    }
    return false;
}

} // namespace ControlValue
