#include "common/helper.h"

#include <QStyle>
#include <QWidget>
#include <array>

namespace helper {

bool isLuaVariableNameUsed(const std::string& name) {
    // "__VAR" and the reserved words of the controller's Lua dialect. Lua is
    // case-sensitive, so "And" or "__var" stay free.
    static const std::array<const char*, 23> kReserved = {
        "__VAR",  "and",      "break", "do",   "else",  "elseif", "end", "false",
        "for",    "function", "if",    "in",   "local", "nil",    "not", "or",
        "repeat", "return",   "then",  "true", "until", "while",  "goto"};
    for (const char* word : kReserved) {
        if (name == word) {
            return true;
        }
    }
    return false;
}

void setPropertyPlus(const char* name, const QVariant& value, QWidget* widget, bool recursive) {
    if (widget == nullptr) {
        return;
    }
    widget->setProperty(name, value);

    // A style sheet evaluates property selectors only while polishing, so a changed
    // dynamic property shows only after an unpolish/polish round.
    QList<QWidget*> targets{widget};
    if (recursive) {
        targets += widget->findChildren<QWidget*>();
    }
    for (QWidget* target : targets) {
        QStyle* style = target->style();
        style->unpolish(target);
        style->polish(target);
        target->update();
    }
}

QMap<int, QColor> getInitColorMap() {
    QMap<int, QColor> colors;
    colors.insert(0, QColor("#4DA3FF"));
    colors.insert(1, QColor("#2ECC71"));
    colors.insert(2, QColor("#F5B041"));
    colors.insert(3, QColor("#FF6F61"));
    colors.insert(4, QColor("#8E44AD"));
    return colors;
}

}  // namespace helper
