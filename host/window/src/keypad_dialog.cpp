#include "quarvel/host/window/keypad_dialog.h"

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
#include <cmath>

namespace quarvel {
namespace host {
namespace {

const QString kSign = QString::fromUtf8("±");
const QString kBackspace = QString::fromUtf8("⌫");
const QString kClear = "C";
const QString kShift = QString::fromUtf8("⇧");
const QString kShiftLock = QString::fromUtf8("⇪");

// The layout under `layout` that holds `widget` itself, or null.
QLayout* holdingLayout(QLayout* layout, const QWidget* widget) {
    if (layout == nullptr) return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) return layout;
        if (QLayout* found = holdingLayout(item->layout(), widget)) return found;
    }
    return nullptr;
}

// The label next to `widget` in its layout: before it (its name on a form) or after it
// (the unit a form shows beside a value); null when there is none.
QLabel* labelBeside(QWidget* widget, bool before) {
    QWidget* parent = widget->parentWidget();
    QLayout* layout = parent ? holdingLayout(parent->layout(), widget) : nullptr;
    if (layout == nullptr) return nullptr;
    QLayoutItem* item = nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rows, &columns);
        const int beside = before ? column - 1 : column + columns;
        if (beside >= 0 && beside < grid->columnCount()) item = grid->itemAtPosition(row, beside);
    } else {
        item = layout->itemAt(layout->indexOf(widget) + (before ? -1 : 1));
    }
    return item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

// A form's label as a name: "X+:" is "X+", "Action: Limit TCP speed." is "Limit TCP speed".
QString nameFromLabel(QString text) {
    text = text.trimmed();
    while (!text.isEmpty() && QString::fromUtf8(":.：。").contains(text.back())) {
        text.chop(1);
    }
    for (const QString& separator : {QStringLiteral(": "), QString::fromUtf8("：")}) {
        const int at = text.lastIndexOf(separator);
        if (at >= 0) text = text.mid(at + separator.size());
    }
    return text.trimmed();
}

QString shownNumber(double value) { return QString::number(value, 'g', 6); }

// An end of the range [low, high] as the keypad shows it: six significant digits, rounded
// towards the inside of the range when rounding would put it outside, so that the end as shown
// is a value the range takes (39.37007874 in/s shown as 39.37, not 39.3701, which is 1.0000005
// m/s and refused).
QString shownEnd(double value, double low, double high) {
    const QString text = shownNumber(value);
    const double shown = text.toDouble();
    if (shown >= low && shown <= high) return text;
    const double unit =
        value == 0.0 ? 0.0 : std::pow(10.0, std::floor(std::log10(std::abs(value))) - 5);
    const QString inward = shownNumber(value == low ? shown + unit : shown - unit);
    const double inside = inward.toDouble();
    return inside >= low && inside <= high ? inward : QString::number(value, 'g', 17);
}

// Why the numeric keypad refuses `text`, for the first character its keys could not have
// given; empty when every character is one of its keys. Its keys give digits, one point
// and, through the sign key, a "-" in front. The text is refused whole rather than
// mended: a character dropped or read as something else would store a number the operator
// never entered ("1,5" read as 15, "1e-3" as -13).
QString refusedCharacter(const QString& text) {
    bool point = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= '0' && c <= '9') continue;
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c == '-' && i == 0) continue;
        if (c == '.') {
            return KeypadDialog::tr("A number has one '.': this one has more.");
        }
        if (c == ',') {
            return KeypadDialog::tr("',' is not a key of this keypad: use '.'");
        }
        if (c == '-') {
            return KeypadDialog::tr("'-' is not a key of this keypad: use '%1' to change the sign.")
                .arg(kSign);
        }
        if (c == 'e' || c == 'E') {
            return KeypadDialog::tr(
                       "'%1' is not a key of this keypad: enter the number in full, without "
                       "an exponent.")
                .arg(c);
        }
        if (c == ' ') {
            return KeypadDialog::tr("A space is not a key of this keypad.");
        }
        if (!c.isPrint()) {
            return KeypadDialog::tr("An invisible character (U+%1) is not a key of this keypad.")
                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, '0'));
        }
        // A character outside the basic plane is two halves: show it whole.
        const QString shown = c.isHighSurrogate() && i + 1 < text.size() ? text.mid(i, 2) : c;
        return KeypadDialog::tr("'%1' is not a key of this keypad.").arg(shown);
    }
    return {};
}

}  // namespace

KeypadDialog::KeypadDialog(const KeyboardRegistration& keyboard, QWidget* parent)
    : QDialog(parent),
      keyboard_(keyboard),
      numeric_(keyboard.kind != KeyboardRegistration::Kind::String) {
    setObjectName("keypad");
    QString start;
    if (keyboard_.getter) {
        start = QString::fromStdString(keyboard_.getter());
    } else if (auto* edit = qobject_cast<QLineEdit*>(keyboard_.widget)) {
        start = edit->text();
    }

    // The field's name as its form shows it: an accessible name, a label naming it as its
    // buddy, or the label before it. A label that shows the very value edited (a name
    // beside its rename button) names nothing.
    QString name;
    if (QWidget* widget = keyboard_.widget) {
        name = widget->accessibleName();
        for (QLabel* label : widget->window()->findChildren<QLabel*>()) {
            if (name.isEmpty() && label->buddy() == widget) name = nameFromLabel(label->text());
        }
        if (QLabel* label = labelBeside(widget, true); name.isEmpty() && label) {
            if (!start.isEmpty() && label->text() == start) {
                name = tr("New name for %1").arg(start);
            } else {
                name = nameFromLabel(label->text());
            }
        }
        unit_ = keyboard_.unit;
        if (QLabel* label = labelBeside(widget, false); unit_.isEmpty() && label) {
            const QString unit = label->text().trimmed();
            if (!unit.isEmpty() && unit.size() <= 8 && !unit.contains(' ')) unit_ = unit;
        }
    }
    if (name.isEmpty()) name = numeric_ ? tr("Number") : tr("Text");
    title_ = name;
    if (auto* range =
            dynamic_cast<lumo::tarv_scope::DoubleRangeValidator*>(keyboard_.validator.get())) {
        if (const auto limits = range->range()) {
            const QString low = shownEnd(limits->first, limits->first, limits->second),
                          high = shownEnd(limits->second, limits->first, limits->second);
            title_ = unit_.isEmpty() ? tr("%1: %2 to %3").arg(name, low, high)
                                     : tr("%1: %2 to %3 %4").arg(name, low, high, unit_);
        }
    }
    setWindowTitle(title_);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(title_, this);
    title->setObjectName("keypad_title");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    layout->addWidget(title);
    entry_ = new QLineEdit(this);
    entry_->setObjectName("keypad_entry");
    entry_->setAlignment(Qt::AlignRight);
    // The numeric keypad is the only way in; the text keyboard also takes real keys.
    entry_->setReadOnly(numeric_);
    if (numeric_) {
        entry_->installEventFilter(this);
        // Text dropped on the entry is taken as typed; a read-only line edit would refuse it.
        entry_->setAcceptDrops(true);
    }
    layout->addWidget(entry_);
    message_ = new QLabel(this);
    message_->setObjectName("keypad_message");
    message_->setStyleSheet("color: #C0392B;");
    message_->setWordWrap(true);
    layout->addWidget(message_);

    // Every key takes whole cells of one grid, all cells alike, so the keys line up at
    // any size of the dialog.
    auto* keys = new QGridLayout();
    keys->setSpacing(6);
    const QStringList rows =
        numeric_ ? QStringList{"7 8 9 " + kBackspace, "4 5 6 " + kClear, "1 2 3 " + kSign, "0 ."}
                 : QStringList{"1 2 3 4 5 6 7 8 9 0 " + kBackspace, "q w e r t y u i o p " + kClear,
                               "a s d f g h j k l _", kShift + " z x c v b n m"};
    int columns = 0;
    for (int r = 0; r < rows.size(); ++r) {
        int column = 0;
        for (const QString& caption : rows[r].split(' ')) {
            auto* button = new QPushButton(caption, this);
            button->setObjectName("key_" + (caption == kShift ? QString("shift") : caption));
            button->setMinimumSize(44, 44);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            button->setFocusPolicy(Qt::NoFocus);
            if (caption == kShift) {
                button->setCheckable(true);
                button->setToolTip(tr("Capitals"));
                shiftKey_ = button;
                // The second tap of a double tap comes as a double click: it locks.
                button->installEventFilter(this);
                connect(button, &QPushButton::toggled, this, [this](bool on) { setShift(on); });
            } else {
                connect(button, &QPushButton::clicked, this, [this, caption]() {
                    // Shift turns a letter into its capital; "C" stays the clear key.
                    const bool letter = caption.size() == 1 && caption.at(0).isLower();
                    if (letter) {
                        typeCharacter(shift_ ? caption.toUpper() : caption);
                        // Shift was for this letter only, unless locked.
                        if (shift_ && !shiftLocked_) shiftKey_->setChecked(false);
                    } else {
                        press(caption);
                    }
                });
            }
            const int span = (numeric_ && caption == "0") ? 2 : 1;
            keys->addWidget(button, r, column, 1, span);
            column += span;
        }
        columns = std::max(columns, column);
    }
    for (int c = 0; c < columns; ++c) keys->setColumnStretch(c, 1);
    for (int r = 0; r < rows.size(); ++r) keys->setRowStretch(r, 1);
    layout->addLayout(keys, 1);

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

    entry_->setText(start);
    // Selected until the first key, which replaces it.
    entry_->selectAll();
    revalidate();
}

QString KeypadDialog::text() const { return entry_->text(); }

void KeypadDialog::setText(const QString& text) { entry_->setText(text); }

bool KeypadDialog::isValueSelected() const { return entry_->hasSelectedText(); }

QPushButton* KeypadDialog::key(const QString& caption) const {
    if (auto* button = findChild<QPushButton*>("key_" + caption)) return button;
    // A letter shown as a capital while shift is on.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->objectName().startsWith("key_") && button->text() == caption) return button;
    }
    return nullptr;
}

QString KeypadDialog::message() const { return message_->text(); }

void KeypadDialog::typeText(const QString& text) {
    if (!numeric_) {
        // Replaces the selected value, as a key does.
        entry_->insert(text);
        return;
    }
    // Added as given, every character: what the keypad cannot take is shown and refused
    // with its reason (see revalidate), never dropped or turned into another key. So "-"
    // typed first is the sign, and after a digit a refused character, not a sign change.
    QString entered = entry_->hasSelectedText() ? QString() : entry_->text();
    entered += text;
    entry_->setText(entered);
}

bool KeypadDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == shiftKey_ && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Taken here, so that the button does not toggle a second time.
        shiftKey_->setChecked(true);
        shiftLocked_ = true;
        shiftKey_->setText(kShiftLock);
        shiftKey_->setToolTip(tr("Capitals locked"));
        return true;
    }
    // The numeric entry is read-only: a physical keyboard's characters, a paste and a drop
    // reach it through typeText, as given; backspace and delete act as the keypad's keys.
    if (watched == entry_ && numeric_) {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (drag->mimeData() && drag->mimeData()->hasText()) drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (drop->mimeData() && drop->mimeData()->hasText()) {
                    typeText(drop->mimeData()->text());
                    drop->acceptProposedAction();
                }
                return true;
            }
            case QEvent::MouseButtonRelease:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
                    typeText(QGuiApplication::clipboard()->text(QClipboard::Selection));
                    return true;
                }
                break;
            default:
                break;
        }
    }
    if (watched == entry_ && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->matches(QKeySequence::Paste)) {
            typeText(QGuiApplication::clipboard()->text());
            return true;
        }
        if (keyEvent->key() == Qt::Key_Backspace) {
            press(kBackspace);
            return true;
        }
        if (keyEvent->key() == Qt::Key_Delete) {
            press(kClear);
            return true;
        }
        const QString text = keyEvent->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            typeText(text);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void KeypadDialog::press(const QString& caption) {
    // The value the keypad opened with stays selected until a key: a character replaces
    // it, backspace removes it, the sign key changes its sign.
    const bool replace = entry_->hasSelectedText();
    QString text = replace ? QString() : entry_->text();
    if (caption == kBackspace) {
        text.chop(1);
    } else if (caption == kClear) {
        text.clear();
    } else if (caption == kSign) {
        text = entry_->text();
        text = text.startsWith('-') ? text.mid(1) : "-" + text;
    } else {
        typeCharacter(caption);
        return;
    }
    entry_->setText(text);
}

void KeypadDialog::typeCharacter(const QString& character) {
    QString text = entry_->hasSelectedText() ? QString() : entry_->text();
    if (character == "." && text.contains('.')) {
        return;
    }
    text += (character == "." && numeric_ && text.isEmpty()) ? QString("0.") : character;
    entry_->setText(text);
}

void KeypadDialog::setShift(bool on) {
    shift_ = on;
    if (!on && shiftLocked_) {
        // A tap on the locked key unlocks it.
        shiftLocked_ = false;
        shiftKey_->setText(kShift);
        shiftKey_->setToolTip(tr("Capitals"));
    }
    for (QPushButton* button : findChildren<QPushButton*>()) {
        const QString name = button->objectName();
        if (name.size() == 5 && name.startsWith("key_") && name.at(4).isLetter()) {
            button->setText(on ? name.mid(4).toUpper() : name.mid(4));
        }
    }
}

void KeypadDialog::revalidate() {
    const std::string text = entry_->text().toStdString();
    bool valid = true;
    std::string message;
    if (numeric_) {
        // A character the keys could not have given is the reason, before any range: the
        // operator sees what to correct, and nothing is read into the text.
        const QString refused = refusedCharacter(entry_->text());
        if (!refused.isEmpty()) {
            message_->setText(refused);
            ok_->setEnabled(false);
            return;
        }
    }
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
    QString shown = QString::fromStdString(message);
    if (!valid && !unit_.isEmpty()) {
        // A range refusal names the unit, as the title does.
        auto* range =
            dynamic_cast<lumo::tarv_scope::DoubleRangeValidator*>(keyboard_.validator.get());
        const auto limits = range ? range->range() : std::nullopt;
        // Only the range's own message: a validator that says more (which other field the
        // value must clear) keeps its words.
        lumo::tarv_scope::DoubleRangeValidator plain(
            [limits]() { return limits.value_or(std::pair<double, double>{}); });
        if (limits && message == plain.getMessage(text)) {
            shown = tr("Error: The value is between %1 and %2 %3.")
                        .arg(shownEnd(limits->first, limits->first, limits->second),
                             shownEnd(limits->second, limits->first, limits->second), unit_);
        }
    }
    if (!valid && shown.isEmpty()) {
        shown = refusalReason(entry_->text());
    }
    message_->setText(shown);
    ok_->setEnabled(valid);
}

QString KeypadDialog::refusalReason(const QString& text) const {
    if (text.isEmpty()) {
        return numeric_ ? tr("Enter a number.") : tr("Enter a text.");
    }
    // The characters the validator takes exception to: those whose replacement by an
    // underscore makes the text acceptable.
    QStringList refused;
    if (keyboard_.validator) {
        QString candidates;
        for (const QChar c : text) {
            if (!c.isLetterOrNumber() && c != '_' && !candidates.contains(c)) candidates += c;
        }
        const auto acceptedWithout = [this, &text](const QString& characters) {
            QString probe = text;
            for (const QChar c : characters) probe.replace(c, '_');
            return keyboard_.validator->isValid(probe.toStdString());
        };
        const bool all = !candidates.isEmpty() && acceptedWithout(candidates);
        for (const QChar c : candidates) {
            if (all || acceptedWithout(QString(c))) {
                refused << (c == ' ' ? tr("space") : QString("\"%1\"").arg(c));
            }
        }
    }
    if (!refused.isEmpty()) {
        return tr("Not allowed here: %1.").arg(refused.join(", "));
    }
    return numeric_ ? tr("This value is not accepted.") : tr("This text is not accepted.");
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
    add({KeyboardRegistration::Kind::String, widget, std::move(getter), std::move(validator),
         std::move(onAccept), QString()});
}

void PendantKeyboardManager::registerDoubleKeyboard(
    QWidget* widget, TextGetter getter, std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
    AcceptCallback onAccept) {
    add({KeyboardRegistration::Kind::Double, widget, std::move(getter), std::move(validator),
         std::move(onAccept), QString()});
}

void PendantKeyboardManager::registerPositiveDoubleKeyboard(
    QWidget* widget, TextGetter getter, std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
    AcceptCallback onAccept) {
    add({KeyboardRegistration::Kind::PositiveDouble, widget, std::move(getter),
         std::move(validator), std::move(onAccept), QString()});
}

void PendantKeyboardManager::registerKeyboard(KeyboardRegistration registration) {
    add(std::move(registration));
}

void PendantKeyboardManager::add(KeyboardRegistration registration) {
    QWidget* widget = registration.widget;
    if (widget == nullptr) {
        return;
    }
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
    // Closed, the keypad hands the window back: without a window manager to do it, nothing
    // would be active and the window's shortcuts (Ctrl+S) would go nowhere.
    connect(dialog, &QDialog::finished, this, [field = QPointer<QWidget>(widget)]() {
        if (field == nullptr) return;
        field->window()->activateWindow();
        field->setFocus(Qt::OtherFocusReason);
    });
    dialog->open();
    current_ = dialog;
    return dialog;
}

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
            return text.isEmpty() || input(widget, text);
        }
        case QEvent::ContextMenu:
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Text is taken, to reach the keypad: the drop comes only to a widget that took
            // the drag when it entered.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData() && drag->mimeData()->hasText()) drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!drop->mimeData() || !drop->mimeData()->hasText()) return true;
            drop->acceptProposedAction();
            return input(widget, drop->mimeData()->text());
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace host
}  // namespace quarvel
