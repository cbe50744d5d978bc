// The window's keyboard, as on the game's original platform: an accelerator runs its button's
// handler at once, and the size choice is one stop in the tab order, entered on its selected
// item, where an arrow key selects the neighbouring item; Enter clicks the focused button.
#pragma once

#include <initializer_list>

class QAbstractButton;
class QButtonGroup;

// Puts the rules on the buttons and on the items of the size choice (by their ids 0, 1, 2), for
// as long as the group lives.
void KeepKeyboardRules(QButtonGroup &sizeItems, std::initializer_list<QAbstractButton *> buttons);
