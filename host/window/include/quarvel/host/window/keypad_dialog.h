#pragma once

#include <lumo/tarv_scope/view_api.h>

#include <QDialog>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quarvel {
namespace host {

// One keyboard a plug-in registered for one of its widgets.
struct KeyboardRegistration {
    enum class Kind { String, Double, PositiveDouble };
    Kind kind = Kind::String;
    QWidget* widget = nullptr;
    lumo::tarv_scope::KeyboardManager::TextGetter getter;
    std::shared_ptr<lumo::tarv_scope::InputValidator> validator;
    lumo::tarv_scope::KeyboardManager::AcceptCallback onAccept;
    // The unit of the value ("mm", "°"), for a field with no unit label beside it on its
    // form; empty: the label beside the widget, if any.
    QString unit;
};

// The pendant's on-screen keypad for one registered widget: a numeric keypad (digits,
// sign, decimal point, backspace, clear) for the double kinds, a text keyboard with a
// shift key for capitals for the string kind, which also takes a physical keyboard. Shift
// acts as on a phone: a tap gives the next letter as a capital, a double tap locks it
// (the key shows "⇪") until it is tapped again. It
// opens with the getter's text (or the line edit's) selected: the first key typed
// replaces it, as on a pendant. Its title names the field (the label beside the widget on
// its form) and, for a range validator, the range in force with the unit the form shows
// beside the field. It shows the validator's message (with the unit for a range) and keeps
// OK disabled while the validator rejects the text; a refusal the validator gives no words
// for is explained by the keypad. OK puts the text into the line edit or runs the accept
// callback; Cancel changes nothing.
//
// The numeric keypad shows what is typed on a physical keyboard, pasted (Ctrl+V, middle
// button) or dropped exactly as given. Its keys give digits, one point and a leading "-";
// a text with any other character (a comma, an exponent "e", a letter, a space, a second
// point, a "-" after the first character) is refused whole with the reason for its first
// such character, e.g. "',' is not a key of this keypad: use '.'", and OK stays disabled:
// nothing is ever dropped or read as another key, so what is stored is what was shown.
// The sign key (±) is the way to change the sign.
class KeypadDialog : public QDialog {
    Q_OBJECT
public:
    KeypadDialog(const KeyboardRegistration& keyboard, QWidget* parent);

    bool isNumeric() const { return numeric_; }
    // The widget whose keyboard this is.
    QWidget* target() const { return keyboard_.widget; }
    QString text() const;
    // Replaces the text; nothing is selected afterwards.
    void setText(const QString& text);
    // True while the text the keypad opened with is still selected (no key typed yet).
    bool isValueSelected() const;
    // The key showing that caption ("7", ".", "±", "⌫", "C", "a", "A" with shift on,
    // "⇧", ...); null when none.
    QPushButton* key(const QString& caption) const;
    // The title shown above the entry: the field's name, and the range with its unit when
    // the validator has one ("TCP speed: 10 to 1000 mm/s").
    QString title() const { return title_; }
    // The unit the form shows beside the field ("mm", "m/s"); empty when none.
    QString unit() const { return unit_; }
    QPushButton* okButton() const { return ok_; }
    // Shift is on: for the next letter only, or locked.
    bool isShiftOn() const { return shift_; }
    bool isShiftLocked() const { return shiftLocked_; }
    QString message() const;
    // Adds text as typed on a physical keyboard, pasted or dropped, every character as
    // given, in place of the value while it is still selected. On the numeric keypad a
    // character it has no key for is shown and refuses the text (see above).
    void typeText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void press(const QString& caption);
    // A character key: replaces the selected value or adds to the text.
    void typeCharacter(const QString& character);
    void setShift(bool on);
    void revalidate();
    // The words for a refusal the validator gave none for.
    QString refusalReason(const QString& text) const;
    void acceptText();

    KeyboardRegistration keyboard_;
    bool numeric_;
    bool shift_ = false;
    bool shiftLocked_ = false;
    QPushButton* shiftKey_ = nullptr;
    QString title_;
    QString unit_;
    QLineEdit* entry_;
    QLabel* message_;
    QPushButton* ok_;
};

// The pendant's keyboard manager: on a registered, enabled widget the keypad is the only
// way in. A tap opens it with the widget's text; a key typed, text pasted (keys, middle
// button, drop) or entered through an input method opens it with that input instead, so
// that the validator judges everything before it reaches the widget. Other editing keys
// and the context menu do nothing on such a widget.
class PendantKeyboardManager : public QObject, public lumo::tarv_scope::KeyboardManager {
    Q_OBJECT
public:
    void registerStringKeyboard(QWidget* widget, TextGetter getter,
                                std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
                                AcceptCallback onAccept) override;
    void registerDoubleKeyboard(QWidget* widget, TextGetter getter,
                                std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
                                AcceptCallback onAccept) override;
    void registerPositiveDoubleKeyboard(QWidget* widget, TextGetter getter,
                                        std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
                                        AcceptCallback onAccept) override;
    // Opens the keypad of `widget` (not modal to the event loop); null when the widget
    // has no keyboard or is disabled.
    KeypadDialog* open(QWidget* widget);
    // The last registration for `widget`, or null.
    const KeyboardRegistration* find(const QWidget* widget) const;
    // A keyboard of the host's own (a dialog's cell), with the unit it shows in the title;
    // the widget's accessible name names it when no label does.
    void registerKeyboard(KeyboardRegistration registration);
    // The keypad open now, or null.
    KeypadDialog* current() const { return current_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void add(KeyboardRegistration registration);
    // Opens the keypad (or adds to the one open) with `text` as typed; true when the event
    // that brought it is consumed.
    bool input(QWidget* widget, const QString& text);
    bool keyPressed(QWidget* widget, QKeyEvent* key);

    std::vector<KeyboardRegistration> registrations_;
    QPointer<KeypadDialog> current_;
};

}  // namespace host
}  // namespace quarvel
