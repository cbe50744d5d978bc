// The window's keyboard rules, an event filter on its buttons and size items.
#include "Keyboard.h"

#include "Application.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QKeyEvent>

namespace {

// Qt animates an accelerator's click and runs it a tenth of a second later, dropping a second
// press meanwhile; the handler runs at once instead, before the next input. See
// docs/workarounds.md, entry A1.
bool ClickAtOnceOnShortcut(QAbstractButton &button, QEvent &event) {
    if (event.type() != QEvent::Shortcut || static_cast<QShortcutEvent &>(event).isAmbiguous())
        return false;
    button.click();
    return true;
}

// Enter clicks the focused button. Qt's way, an auto-default button, makes the focused button
// the default one, which it then tells a screen reader Enter is the key of, in place of its Alt
// letter. See docs/workarounds.md, entry A2.
bool ClickOnEnter(QAbstractButton &button, int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    button.click();
    return true;
}

class TKeyboardRules : public QObject {
public:
    TKeyboardRules(QButtonGroup &group, std::initializer_list<QAbstractButton *> buttons)
        : QObject(&group), sizeItems(group) {
        for (QAbstractButton *button : buttons)
            button->installEventFilter(this);
        for (QAbstractButton *item : sizeItems.buttons())
            item->installEventFilter(this);
        UpdateSizeTabStop();
        // Connected before the window's handler of the size choice, so the tab stop has moved
        // by the time the handler runs.
        connect(&sizeItems, &QButtonGroup::idToggled, this, [this] { UpdateSizeTabStop(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        return TApplication::Guard(false, [&] { return Filter(watched, event); });
    }

private:
    bool Filter(QObject *watched, QEvent *event) {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button)
            return false;
        if (ClickAtOnceOnShortcut(*button, *event))
            return true;
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (sizeItems.id(button) >= 0)
            return ArrowKey(*button, key);
        return ClickOnEnter(*button, key);
    }

    // Only the selected item takes the focus from Tab, where Qt's Tab enters a group of radio
    // buttons on its first. See docs/workarounds.md, entry A10.
    void UpdateSizeTabStop() {
        for (QAbstractButton *item : sizeItems.buttons())
            item->setFocusPolicy(item->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }

    // An arrow key moves to the neighbouring item, round from either end to the other, and
    // selects it; other keys go on to the item. The item is selected before it takes the focus,
    // so that the focus is announced with the item checked. Qt's arrows would move the focus
    // alone. See docs/workarounds.md, entry A10.
    bool ArrowKey(QAbstractButton &item, int key) {
        int step = 0;
        switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            step = -1;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            step = 1;
            break;
        default:
            return false;
        }
        const int count = static_cast<int>(sizeItems.buttons().size());
        if (QAbstractButton *next =
                sizeItems.button((sizeItems.id(&item) + step + count) % count)) {
            next->click();
            next->setFocus(Qt::TabFocusReason);
        }
        return true;
    }

    QButtonGroup &sizeItems;
};

} // namespace

void KeepKeyboardRules(QButtonGroup &sizeItems, std::initializer_list<QAbstractButton *> buttons) {
    new TKeyboardRules(sizeItems, buttons);
}
