// The main window: its controls come from the stored form; its handlers call the board
// operations and switch the window between its setup and play phases.
#pragma once

#include "Display.h"

#include <QWidget>

#include <array>
#include <memory>

namespace Ui {
class TFormVorbik;
}
class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class TImage;

class TFormVorbik : public QWidget, public TDisplayTarget {
    Q_OBJECT
public:
    // Builds the window from its stored form and runs FormCreate; the window stays hidden.
    TFormVorbik();
    ~TFormVorbik() override;

    // The controls, by their stored names.
    QWidget *PanelTop;
    QWidget *PanelBottom;
    QPushButton *ButtonExit;
    TImage *ImageBamen;
    QGroupBox *RadioGroupSize;
    QPushButton *ButtonSet;
    QPushButton *ButtonBegin;
    QPushButton *ButtonEnd;
    QLabel *PanelAru;
    QLabel *LabelAru;
    QLabel *PanelNai;
    QLabel *LabelNai;
    QLabel *PanelArudarou;
    QLabel *LabelArudarou;
    QLabel *PanelNaidarou;

    // The selected item of the size choice: 0 "小", 1 "中", 2 "大".
    int ItemIndex() const;

    // TDisplayTarget
    QImage &Canvas() override;
    void CanvasChanged(const QRect &area) override;
    void SetCounters(const QString &minesLeft, const QString &safeLeft,
                     const QString &marksLeft) override;

public slots:
    void ButtonExitClick();
    void FormCreate();
    void RadioGroupSizeClick();
    void ButtonSetClick();
    void ButtonEndClick();
    void ButtonBeginClick();
    void ImageBamenMouseDown(Qt::MouseButton Button, int X, int Y);

private:
    std::unique_ptr<Ui::TFormVorbik> ui;
    QButtonGroup *sizeItems;
    // The counters' accessible names as stored, which SetCounters completes with their values.
    std::array<QString, 3> counterNames;
};

// The one window; set before FormCreate runs, so that everything it calls can reach the controls.
extern TFormVorbik *FormVorbik;

// Fixes the window's size and frame so that the board image is exactly 663 x 357, and sets the
// window font's name. Called only by FormCreate.
void SetupWindow();
