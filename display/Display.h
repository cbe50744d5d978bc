// The board and counter display: paints cells into the board image's persistent bitmap and
// writes the counters into their boxes. It reads the board model and changes none of it.
// DrawCell, DrawBoard and ShowCounts are the board operations' outward calls (board/Screen.h).
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

// What the window lends the display: the board picture and the three counter boxes.
class TDisplayTarget {
public:
    // The board image's persistent bitmap, created at first use at the image's size and device
    // pixel ratio; the display draws in logical (17-pixel cell) coordinates.
    virtual QImage &Canvas() = 0;
    // The bitmap changed inside this logical rectangle; the image repaints it.
    virtual void CanvasChanged(const QRect &area) = 0;
    // Sets the captions of LabelAru, LabelNai and LabelArudarou.
    virtual void SetCounters(const QString &minesLeft, const QString &safeLeft,
                             const QString &marksLeft) = 0;

protected:
    ~TDisplayTarget() = default;
};

// Maps the Japanese face names the window asks for to installed faces that cover every caption
// and glyph. Must run before the first font is used.
void InstallFontSubstitutes();

// Takes the target for the rest of the program (its first use creates the board bitmap) and
// sets the board font: "MSゴシック", 17 pixels high, fixed pitch.
void SetupBoardFont(TDisplayTarget &target);

// The board font as set by SetupBoardFont.
const QFont &BoardFont();
