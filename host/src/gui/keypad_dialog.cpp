/*
 * Routes input for registered widgets through an on-screen keypad, so typed text is delivered when
 * OK is pressed and not key by key. The manager filters the events of registered widgets: a tap
 * opens a KeypadDialog, while typing, pasting and dropping open one if needed and feed it. The
 * dialog edits its own entry and works on its own copy of the registration. Each change of the
 * entry's text runs the validation that enables or disables OK. A widget must be registered before
 * its events have this effect.
 */
#include "gui/keypad_dialog.h"

#include <QClipboard>
#include <QDropEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace quarvel {
namespace host {
namespace {

// Each of these strings is a button caption and also the command press() compares with, so both
// sides must use the constants.
const QString kSign = QString::fromUtf8("±");
const QString kBackspace = QString::fromUtf8("⌫");
const QString kClear = "C";

}  // namespace

KeypadDialog::KeypadDialog(const KeyboardRegistration& keyboard, QWidget* parent)
    : QDialog(parent),
      keyboard_(keyboard),
      numeric_(keyboard.kind != KeyboardRegistration::Kind::String) {
    setObjectName("keypad");
    setWindowTitle(numeric_ ? tr("Number") : tr("Text"));
    auto* layout = new QVBoxLayout(this);
    entry_ = new QLineEdit(this);
    entry_->setObjectName("keypad_entry");
    entry_->setAlignment(Qt::AlignRight);
    // The numeric keypad is the only way in; the text keyboard also takes real keys.
    entry_->setReadOnly(numeric_);
    if (numeric_) {
        entry_->installEventFilter(this);
    }
    layout->addWidget(entry_);
    message_ = new QLabel(this);
    message_->setObjectName("keypad_message");
    message_->setStyleSheet("color: #C0392B;");
    message_->setWordWrap(true);
    layout->addWidget(message_);

    auto* keys = new QGridLayout();
    // Rows are split at single spaces, so a caption cannot itself contain one. The caption also
    // names the button, which is how key() finds it.
    const QStringList rows =
        numeric_ ? QStringList{"7 8 9 " + kBackspace, "4 5 6 " + kClear, "1 2 3 " + kSign, "0 ."}
                 : QStringList{"1 2 3 4 5 6 7 8 9 0 " + kBackspace, "q w e r t y u i o p " + kClear,
                               "a s d f g h j k l _", "z x c v b n m"};
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList captions = rows[r].split(' ');
        for (int c = 0; c < captions.size(); ++c) {
            auto* button = new QPushButton(captions[c], this);
            button->setObjectName("key_" + captions[c]);
            button->setMinimumSize(44, 44);
            button->setFocusPolicy(Qt::NoFocus);
            const QString caption = captions[c];
            // The caption is captured by value because the list it came from is gone after this
            // row.
            connect(button, &QPushButton::clicked, this, [this, caption]() { press(caption); });
            keys->addWidget(button, r, c, 1, (numeric_ && caption == "0") ? 2 : 1);
        }
    }
    layout->addLayout(keys);

    auto* actions = new QHBoxLayout();
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName("keypad_cancel");
    ok_ = new QPushButton(tr("OK"), this);
    ok_->setObjectName("keypad_ok");
    ok_->setDefault(true);
    actions->addStretch();
    actions->addWidget(cancel);
    actions->addWidget(ok_);
    layout->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_, &QPushButton::clicked, this, [this]() { acceptText(); });
    connect(entry_, &QLineEdit::textChanged, this, [this]() { revalidate(); });

    QString start;
    if (keyboard_.getter) {
        start = QString::fromStdString(keyboard_.getter());
    } else if (auto* edit = qobject_cast<QLineEdit*>(keyboard_.widget)) {
        start = edit->text();
    }
    entry_->setText(start);
    // Setting an empty start text on an empty entry emits no textChanged, so the first validation
    // is requested here; otherwise OK would start enabled.
    revalidate();
}

QString KeypadDialog::text() const { return entry_->text(); }

void KeypadDialog::setText(const QString& text) { entry_->setText(text); }

QPushButton* KeypadDialog::key(const QString& caption) const {
    return findChild<QPushButton*>("key_" + caption);
}

QString KeypadDialog::message() const { return message_->text(); }

// Text mode inserts at the cursor. Numeric mode replays the characters as key presses and drops
// those without a key, so "-12 mm" typed into an empty entry gives "-12". A minus toggles the sign
// wherever it comes: "12-" also ends as "-12".
void KeypadDialog::typeText(const QString& text) {
    if (!numeric_) {
        entry_->insert(text);
        return;
    }
    for (const QChar c : text) {
        if (c == '-') {
            press(kSign);
        } else if (key(QString(c)) != nullptr) {
            press(QString(c));
        }
    }
}

bool KeypadDialog::eventFilter(QObject* watched, QEvent* event) {
    // The numeric entry is read-only: a physical key goes through the keypad's own keys.
    if (watched == entry_ && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->key() == Qt::Key_Backspace) {
            press(kBackspace);
            return true;
        }
        if (keyEvent->key() == Qt::Key_Delete) {
            press(kClear);
            return true;
        }
        const QString text = keyEvent->text();
        // Enter, Escape and Tab have no printable text, so they go on to the normal dialog
        // handling.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            typeText(text);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Derives the new text from the current one and stores it with a single setText(), which triggers
// revalidate(). Keys act at the end of the text, not at the cursor. With "12" in the entry the
// sign key gives "-12" and, pressed again, "12". On an empty entry it gives a lone "-", which
// keeps OK disabled until a digit follows.
void KeypadDialog::press(const QString& caption) {
    QString text = entry_->text();
    if (caption == kBackspace) {
        text.chop(1);
    } else if (caption == kClear) {
        text.clear();
    } else if (caption == kSign) {
        text = text.startsWith('-') ? text.mid(1) : "-" + text;
    } else if (caption == "." && text.contains('.')) {
        return;
    } else {
        text += caption;
    }
    entry_->setText(text);
}

void KeypadDialog::revalidate() {
    const std::string text = entry_->text().toStdString();
    bool valid = true;
    std::string message;
    if (keyboard_.validator) {
        valid = keyboard_.validator->isValid(text);
        message = keyboard_.validator->getMessage(text);
    }
    if (numeric_ && valid) {
        // A numeric keypad hands over numbers only, whatever the validator.
        bool number = false;
        entry_->text().toDouble(&number);
        valid = number;
        if (!number && message.empty()) {
            message = tr("Enter a number.").toStdString();
        }
    }
    message_->setText(QString::fromStdString(message));
    ok_->setEnabled(valid);
}

// Delivers the text to the accept callback if there is one, otherwise into the line edit. The
// button state is the verdict of the last revalidate(), so it serves as the guard.
void KeypadDialog::acceptText() {
    if (!ok_->isEnabled()) {
        return;
    }
    const std::string text = entry_->text().toStdString();
    // Copies: the callback may rebuild the page that registered this keyboard.
    auto onAccept = keyboard_.onAccept;
    QWidget* widget = keyboard_.widget;
    // The text is read before the dialog closes, and the callback runs after it, so a keypad
    // opened by the callback does not meet this one still visible.
    accept();
    if (onAccept) {
        onAccept(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(QString::fromStdString(text));
    }
}

void PendantKeyboardManager::registerStringKeyboard(
    QWidget* widget, TextGetter getter, std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
    AcceptCallback onAccept) {
    add({KeyboardRegistration::Kind::String, widget, std::move(getter), std::move(validator),
         std::move(onAccept)});
}

void PendantKeyboardManager::registerDoubleKeyboard(
    QWidget* widget, TextGetter getter, std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
    AcceptCallback onAccept) {
    add({KeyboardRegistration::Kind::Double, widget, std::move(getter), std::move(validator),
         std::move(onAccept)});
}

// The dialog treats this kind exactly like Double, sign key included, so a lower bound has to come
// from the validator.
void PendantKeyboardManager::registerPositiveDoubleKeyboard(
    QWidget* widget, TextGetter getter, std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
    AcceptCallback onAccept) {
    add({KeyboardRegistration::Kind::PositiveDouble, widget, std::move(getter),
         std::move(validator), std::move(onAccept)});
}

// Registering a widget again appends a second entry instead of replacing the first. Refusing null
// here is also what makes find() return null for a null widget, which open() relies on.
void PendantKeyboardManager::add(KeyboardRegistration registration) {
    QWidget* widget = registration.widget;
    if (widget == nullptr) {
        return;
    }
    // Must be determined before the push: afterwards find() would always succeed and the filter
    // would never be installed.
    const bool known = find(widget) != nullptr;
    registrations_.push_back(std::move(registration));
    if (known) {
        return;
    }
    widget->installEventFilter(this);
    // Forget the widget's keyboards when it goes, so no tap reaches a dead widget.
    connect(widget, &QObject::destroyed, this, [this, widget]() {
        registrations_.erase(
            std::remove_if(registrations_.begin(), registrations_.end(),
                           [widget](const KeyboardRegistration& r) { return r.widget == widget; }),
            registrations_.end());
    });
}

// Searches from the back so that the latest registration wins. The result points into
// registrations_ and may dangle once an entry is added or removed.
const KeyboardRegistration* PendantKeyboardManager::find(const QWidget* widget) const {
    for (auto it = registrations_.rbegin(); it != registrations_.rend(); ++it) {
        if (it->widget == widget) {
            return &*it;
        }
    }
    return nullptr;
}

KeypadDialog* PendantKeyboardManager::open(QWidget* widget) {
    const KeyboardRegistration* keyboard = find(widget);
    if (keyboard == nullptr || !widget->isEnabled()) {
        return nullptr;
    }
    auto* dialog = new KeypadDialog(*keyboard, widget->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    current_ = dialog;
    return dialog;
}

// Returns true on every path, so the widget itself never handles the event. A keypad opened here
// is emptied first, so typing replaces the old value: a widget showing "12" and the key "5" give
// "5". In a keypad already open for the widget, the text is added instead.
bool PendantKeyboardManager::input(QWidget* widget, const QString& text) {
    if (current_ == nullptr || !current_->isVisible()) {
        KeypadDialog* dialog = open(widget);
        if (dialog == nullptr) {
            return true;
        }
        dialog->setText(QString());
    }
    // Input meant for another widget while a keypad is open is dropped.
    if (current_->target() == widget) {
        current_->typeText(text);
    }
    return true;
}

// The result tells the event filter whether to swallow the key. Paste comes first because its Ctrl
// modifier would exclude it from the typing case; Shift is not excluded, so capitals count as
// typing.
bool PendantKeyboardManager::keyPressed(QWidget* widget, QKeyEvent* key) {
    if (key->matches(QKeySequence::Paste)) {
        return input(widget, QGuiApplication::clipboard()->text());
    }
    const QString text = key->text();
    if (!text.isEmpty() && text.at(0).isPrint() &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        return input(widget, text);
    }
    // Focus may move on and text may be copied; nothing else reaches the widget.
    return !(key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
             key->matches(QKeySequence::Copy));
}

bool PendantKeyboardManager::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || find(widget) == nullptr) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The release must fall inside the widget, so a press that slides off opens nothing.
            // The event then continues to the widget, which can finish its own click handling.
            if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->pos())) {
                open(widget);
            } else if (mouse->button() == Qt::MiddleButton) {
                // The X11 selection, which a line edit would paste here.
                return input(widget, QGuiApplication::clipboard()->text(QClipboard::Selection));
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
                return true;
            }
            break;
        case QEvent::KeyPress:
            return keyPressed(widget, static_cast<QKeyEvent*>(event));
        case QEvent::InputMethod: {
            const QString text = static_cast<QInputMethodEvent*>(event)->commitString();
            // Without committed text there is nothing to enter yet, so the event is swallowed and
            // no keypad opens.
            return text.isEmpty() || input(widget, text);
        }
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
            return true;
        case QEvent::Drop: {
            const QMimeData* data = static_cast<QDropEvent*>(event)->mimeData();
            return input(widget, data ? data->text() : QString());
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace host
}  // namespace quarvel
