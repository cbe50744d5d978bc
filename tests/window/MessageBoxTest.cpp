// The end message as the player sees it, under a style that puts icons on standard buttons (as
// some desktops' themes do): captioned with the title, no icon, one plain OK button, the text as
// plain lines, modal, a transient child of the game's window (on Wayland the parent that
// xdg_toplevel.set_parent names, so that the compositor places it over the game); the same at
// every ending.
#include "WindowFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QWindow>

namespace {

class TIconsOnButtons : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

struct TSeenBox {
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::Information;
    int buttons = 0;
    bool okHasIcon = true, modal = false;
    const QWindow *transientParent = nullptr;
};

TEST(EndMessage, OnePlainOkButtonUnderAStyleWithButtonIcons) {
    QApplication::setStyle(new TIconsOnButtons);
    TWindow window;
    for (int ending = 0; ending < 2; ++ending) {
        TSeenBox seen;
        TBoxCloser closer([&](QMessageBox &box) {
            seen = {box.windowTitle(),
                    box.text(),
                    box.textFormat(),
                    box.icon(),
                    static_cast<int>(box.buttons().size()),
                    !box.button(QMessageBox::Ok)->icon().isNull(),
                    box.isModal(),
                    box.windowHandle() ? box.windowHandle()->transientParent() : nullptr};
        });
        window.form().ButtonEndClick();
        ASSERT_TRUE(closer.Closed().has_value()) << "ending " << ending;
        EXPECT_EQ(seen.title, "ゾボ");
        EXPECT_EQ(seen.text, "\n\u3000\u3000残念でした\u3000\u3000\n");
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
        EXPECT_EQ(seen.buttons, 1);
        EXPECT_FALSE(seen.okHasIcon) << "ending " << ending;
        EXPECT_TRUE(seen.modal);
        ASSERT_NE(window.form().windowHandle(), nullptr);
        EXPECT_EQ(seen.transientParent, window.form().windowHandle()) << "ending " << ending;
    }
}

} // namespace
