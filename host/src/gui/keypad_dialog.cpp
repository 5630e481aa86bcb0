#include "gui/keypad_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace quarvel {
namespace host {
namespace {

const QString kSign = QString::fromUtf8("±");
const QString kBackspace = QString::fromUtf8("⌫");
const QString kClear = "C";

}  // namespace

KeypadDialog::KeypadDialog(const RecordingKeyboardManager::Registration& keyboard, QWidget* parent)
    : QDialog(parent), keyboard_(keyboard), numeric_(keyboard.kind != "string") {
    setObjectName("keypad");
    setWindowTitle(numeric_ ? tr("Number") : tr("Text"));
    auto* layout = new QVBoxLayout(this);
    entry_ = new QLineEdit(this);
    entry_->setObjectName("keypad_entry");
    entry_->setAlignment(Qt::AlignRight);
    // The numeric keypad is the only way in; the text keyboard also takes real keys.
    entry_->setReadOnly(numeric_);
    layout->addWidget(entry_);
    message_ = new QLabel(this);
    message_->setObjectName("keypad_message");
    message_->setStyleSheet("color: #C0392B;");
    message_->setWordWrap(true);
    layout->addWidget(message_);

    auto* keys = new QGridLayout();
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
    revalidate();
}

QString KeypadDialog::text() const { return entry_->text(); }

void KeypadDialog::setText(const QString& text) { entry_->setText(text); }

QPushButton* KeypadDialog::key(const QString& caption) const {
    return findChild<QPushButton*>("key_" + caption);
}

QString KeypadDialog::message() const { return message_->text(); }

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

void KeypadDialog::acceptText() {
    if (!ok_->isEnabled()) {
        return;
    }
    const std::string text = entry_->text().toStdString();
    // Copies: the callback may rebuild the page that registered this keyboard.
    auto onAccept = keyboard_.onAccept;
    QWidget* widget = keyboard_.widget;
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
    RecordingKeyboardManager::registerStringKeyboard(widget, std::move(getter),
                                                     std::move(validator), std::move(onAccept));
    watch(widget);
}

void PendantKeyboardManager::registerDoubleKeyboard(
    QWidget* widget, TextGetter getter, std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
    AcceptCallback onAccept) {
    RecordingKeyboardManager::registerDoubleKeyboard(widget, std::move(getter),
                                                     std::move(validator), std::move(onAccept));
    watch(widget);
}

void PendantKeyboardManager::registerPositiveDoubleKeyboard(
    QWidget* widget, TextGetter getter, std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
    AcceptCallback onAccept) {
    RecordingKeyboardManager::registerPositiveDoubleKeyboard(
        widget, std::move(getter), std::move(validator), std::move(onAccept));
    watch(widget);
}

void PendantKeyboardManager::watch(QWidget* widget) {
    if (widget != nullptr) {
        widget->installEventFilter(this);
        // Forget the widget's keyboards when it goes, so no tap reaches a dead widget.
        connect(widget, &QObject::destroyed, this, [this, widget]() {
            registrations.erase(
                std::remove_if(registrations.begin(), registrations.end(),
                               [widget](const Registration& r) { return r.widget == widget; }),
                registrations.end());
        });
    }
}

KeypadDialog* PendantKeyboardManager::open(QWidget* widget) {
    const Registration* keyboard = find(widget);
    if (keyboard == nullptr || !widget->isEnabled()) {
        return nullptr;
    }
    auto* dialog = new KeypadDialog(*keyboard, widget->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

bool PendantKeyboardManager::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && widget && widget->rect().contains(mouse->pos())) {
            open(widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace host
}  // namespace quarvel
