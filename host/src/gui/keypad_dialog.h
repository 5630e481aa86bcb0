#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "host_sdk.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quarvel {
namespace host {

// The pendant's on-screen keypad for one registered widget: a numeric keypad (digits,
// sign, decimal point, backspace, clear) for the double kinds, a text keyboard for the
// string kind, which also takes a physical keyboard. It opens with the getter's text (or
// the line edit's), shows the validator's message and keeps OK disabled while the
// validator rejects the text. OK puts the text into the line edit or runs the accept
// callback; Cancel changes nothing.
class KeypadDialog : public QDialog {
    Q_OBJECT
public:
    KeypadDialog(const RecordingKeyboardManager::Registration& keyboard, QWidget* parent);

    bool isNumeric() const { return numeric_; }
    QString text() const;
    void setText(const QString& text);
    // The key of that caption ("7", ".", "±", "⌫", "C", "a", ...); null when none.
    QPushButton* key(const QString& caption) const;
    QPushButton* okButton() const { return ok_; }
    QString message() const;

private:
    void press(const QString& caption);
    void revalidate();
    void acceptText();

    RecordingKeyboardManager::Registration keyboard_;
    bool numeric_;
    QLineEdit* entry_;
    QLabel* message_;
    QPushButton* ok_;
};

// The pendant's keyboard manager: a tap on a registered, enabled widget opens its keypad.
class PendantKeyboardManager : public QObject, public RecordingKeyboardManager {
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget);
};

}  // namespace host
}  // namespace quarvel
