// Helpers for tests that drive the real window headless: a fresh window over fresh module data,
// presses on cells, the board as shown, and a closer for the modal boxes the game opens.
#pragma once

#include "Board.h"
#include "Phase.h"
#include "TImage.h"
#include "VorbikU.h"

#include <QString>

#include <string>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

// Test messages name a phase by its name.
inline void PrintTo(TPhase phase, std::ostream *out) {
    *out << PhaseName(phase);
}

// What a closed message box said.
struct TClosedBox {
    QString title;
    QString text;
};

// Closes the next modal box with its OK button as soon as it appears, and keeps what it said.
// Arm it before the action that opens the box; Closed() returns what was closed, if anything.
// A test that acts on the open box first passes that as whileOpen.
class TBoxCloser {
public:
    explicit TBoxCloser(std::function<void(class QMessageBox &)> whileOpen = {});
    ~TBoxCloser();
    std::optional<TClosedBox> Closed() const { return closed; }

private:
    class QTimer *timer;
    std::optional<TClosedBox> closed;
};

// A window built as at program start: module data zeroed first, then the form created and shown.
class TWindow {
public:
    TWindow();
    ~TWindow();
    TFormVorbik &form() { return *window; }

    // A press with a button at the centre of a cell, through the board image's window.
    void Press(int row, int column, Qt::MouseButton button);
    // The board as the widget shows it.
    QImage Shown();
    // The colour shown at the top-left pixel of a cell.
    QRgb ShownColour(int row, int column);
    // The board as the widget shows it, as a picture of letters (Picture.h) to compare with the
    // model's.
    std::string ShownPicture();
    // Counter captions as shown.
    QString Counters() const;
    // The phase whose controls are enabled as the window's are, none if no phase matches.
    std::optional<TPhase> Phase() const;

private:
    std::unique_ptr<TFormVorbik> window;
};

// Makes a shown window the active one and waits until it is, as a click on its title bar would.
bool Activate(QWidget &window);
