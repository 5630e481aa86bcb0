#pragma once

#include <QDialog>
#include <memory>

#include "quarvel/host/sdk/installation_document.h"

class QTableWidget;

namespace quarvel {
namespace host {

class PendantKeyboardManager;

// Installation > Frames: one row per frame of the installation, with its name, its position
// in the installation's unit (millimetres or inches) and its angles in degrees; the document
// keeps metres and radians.
//
// Every position and angle is a cell that opens the pendant's numeric keypad, as the page's
// fields do (a tap, or a key typed, text pasted or dropped on it): a position is taken within
// ±10 m in the unit shown, an angle within ±360°, and the keypad refuses anything else.
// There is no free-text editor. OK moves the frames of the document, all or nothing; a cell
// left as it was shown keeps its stored value to the last bit. `moved` follows when any
// frame changed. Cancel changes nothing.
class FramesDialog : public QDialog {
    Q_OBJECT
public:
    // `document` and `keyboards` must outlive the dialog's use of them; the dialog keeps
    // both alive itself.
    FramesDialog(std::shared_ptr<InstallationDocument> document,
                 std::shared_ptr<PendantKeyboardManager> keyboards, QWidget* parent);

    // Column 0: the frame's name; 1 to 3: x, y, z; 4 to 6: rx, ry, rz. An item's text is the
    // value as shown.
    QTableWidget* table() const { return table_; }
    // The widget of a position or angle cell (columns 1 to 6) that opens its keypad; null
    // for any other cell.
    QWidget* cell(int row, int column) const;
    // Shown positions and angles either way of zero that the keypad takes: ±10 m in the
    // unit shown (column 1 to 3), ±360° (column 4 to 6).
    static double limit(int unit, int column);

signals:
    // After OK changed at least one frame of the document.
    void moved();

private:
    // Writes the table into the document, `changed` when a frame moved; false (and a
    // message) when a cell is not a number.
    bool apply(bool& changed);

    std::shared_ptr<InstallationDocument> document_;
    std::shared_ptr<PendantKeyboardManager> keyboards_;
    QTableWidget* table_;
};

}  // namespace host
}  // namespace quarvel
