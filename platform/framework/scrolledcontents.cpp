#include "scrolledcontents.h"

#include "windowcontrols.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace {

const QString scrollAreaName = QStringLiteral("scrolledContents");

// The layout of `window` that holds `thing` (a layout or a widget) as one
// of its items, and that item.
std::pair<QLayout *, QLayoutItem *> holderOf(QWidget *window, const QObject *thing)
{
    QList<QLayout *> layouts = window->findChildren<QLayout *>();
    layouts.prepend(window->layout());
    for (QLayout *l : std::as_const(layouts))
        for (int i = 0; i < l->count(); ++i)
            if (QLayoutItem *item = l->itemAt(i); item->layout() == thing || item->widget() == thing)
                return {l, item};
    return {nullptr, nullptr};
}

bool onlyButtons(const QLayout *row)
{
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *item = row->itemAt(i);
        if (!item->spacerItem() && !qobject_cast<QAbstractButton *>(item->widget()))
            return false;
    }
    return true;
}

// Whether `w` lies on a page (of a tab widget, a wizard's stack) or in a
// scrolled view below `window`: a row there belongs to it.
bool onPage(const QWidget *w, const QWidget *window)
{
    for (; w && w != window; w = w->parentWidget())
        if (qobject_cast<const QStackedWidget *>(w->parentWidget()) || qobject_cast<const QAbstractScrollArea *>(w))
            return true;
    return false;
}

struct ButtonRow
{
    QLayout *holder = nullptr; // the layout the row lies in
    QLayoutItem *item = nullptr;
    QWidget *box = nullptr; // a button box, else the row is a layout
    bool column = false;
};

ButtonRow buttonRowOf(QWidget *window, QAbstractButton *cancel)
{
    QList<QAbstractButton *> keys;
    if (QAbstractButton *c = cancelButtonOf(window, cancel))
        keys << c;
    const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        if (b->isDefault() && b->isVisibleTo(window))
            keys << b;
    // A list's window ends with Close and has Help beside it.
    for (const QLatin1String caption : {QLatin1String("Close"), QLatin1String("Help")})
        for (QPushButton *b : buttons)
            if (QString(b->text()).remove(u'&') == caption && b->isVisibleTo(window))
                keys << b;
    for (QAbstractButton *key : std::as_const(keys)) {
        if (auto *box = qobject_cast<QDialogButtonBox *>(key->parentWidget())) {
            const auto [holder, item] = holderOf(window, box);
            if (holder && !onPage(box, window))
                return {holder, item, box, box->orientation() == Qt::Vertical};
            continue;
        }
        auto *row = qobject_cast<QBoxLayout *>(holderOf(window, key).first);
        if (!row || row == window->layout() || !onlyButtons(row) || onPage(row->parentWidget(), window))
            continue;
        const auto [holder, item] = holderOf(window, row);
        if (holder)
            return {holder, item, nullptr,
                    row->direction() == QBoxLayout::TopToBottom || row->direction() == QBoxLayout::BottomToTop};
    }
    return {};
}

} // namespace

bool scrollContents(QWidget *window, QAbstractButton *cancel)
{
    QLayout *top = window->layout();
    if (!top)
        return false;
    if (window->findChild<QScrollArea *>(scrollAreaName, Qt::FindDirectChildrenOnly))
        return true;
    const QPointer<QWidget> focus = focusedControlOf(window);
    const QMargins margins = top->contentsMargins();
    const QSize least = window->minimumSize();

    // The row leaves its place first, so that it is not scrolled.
    const ButtonRow row = buttonRowOf(window, cancel);
    QSize rowRoom(0, 0);
    if (row.item) {
        rowRoom = row.item->sizeHint();
        if (row.box) {
            row.holder->removeWidget(row.box);
        } else {
            row.holder->removeItem(row.item); // and no longer its child
        }
    }

    // The contents move whole, their layout with them, into a widget that
    // already lies in the window: the controls keep their order for Tab.
    auto *scroll = new QScrollArea(window);
    scroll->setObjectName(scrollAreaName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    auto *contents = new QWidget;
    scroll->setWidget(contents);
    contents->setLayout(top);
    if (!least.isEmpty()) {
        window->setMinimumSize(0, 0);
        contents->setMinimumSize(
            (least - (row.column ? QSize(rowRoom.width(), 0) : QSize(0, rowRoom.height()))).expandedTo(QSize(0, 0)));
    }

    auto *outer = new QBoxLayout(row.column ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(scroll, 1);
    if (row.item) {
        auto *rowHolder = new QVBoxLayout;
        rowHolder->setContentsMargins(row.column ? QMargins(0, margins.top(), margins.right(), margins.bottom())
                                                 : QMargins(margins.left(), 0, margins.right(), margins.bottom()));
        if (row.box)
            rowHolder->addWidget(row.box);
        else
            rowHolder->addLayout(row.item->layout());
        outer->addLayout(rowHolder);
    }
    if (focus)
        focus->setFocus();
    return true;
}
