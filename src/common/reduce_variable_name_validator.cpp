#include "common/reduce_variable_name_validator.h"

#include <QCoreApplication>
#include <utility>

#include "common/helper.h"

namespace {

QString translated(const char* text) { return QCoreApplication::translate("QObject", text); }

// The messages, translated when they are given (marked for lupdate here).
const char* const kScriptVariableMessage = QT_TRANSLATE_NOOP(
    "QObject", "This name is already in use as a script variable and cannot be reused.");
const char* const kNameUsedMessage =
    QT_TRANSLATE_NOOP("QObject", "Error: Variable name already exists.");
const char* const kLengthMessage =
    QT_TRANSLATE_NOOP("QObject", "Error: The value is between %1 and %2 in length.");
const char* const kFirstCharacterMessage = QT_TRANSLATE_NOOP(
    "QObject", "Error: The value starts with an underline, natural language, or letter.");

std::string toUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// Compared on the raw first byte, deliberately not through std::isalpha: the host runs
// with the system locale, and in a single-byte locale isalpha would accept the lead byte
// of a multi-byte character.
bool isAsciiLetterOrUnderscore(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    const unsigned char c = static_cast<unsigned char>(text.front());
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSpecialCharacter(QChar c) {
    // The backslash is listed too, though isValid tests it on its own first.
    static const QString kSpecial = QStringLiteral("\\\u2030\uFFE5%`|&$<>.=^*+@~'{};[]:!,-#?()/");
    return c.isSpace() || kSpecial.contains(c);
}

}  // namespace

ReduceVariableNameValidator::ReduceVariableNameValidator(NamesProvider namesProvider,
                                                         bool allowSpecialCharacters)
    : allowSpecialCharacters(allowSpecialCharacters), namesProvider(std::move(namesProvider)) {}

void ReduceVariableNameValidator::updateValue() {
    if (namesProvider) {
        usedNames = namesProvider();
    }
}

bool ReduceVariableNameValidator::isLanguageFirstChr(QString text) {
    if (text.isEmpty()) {
        return false;
    }
    // One code unit: a character outside the Basic Multilingual Plane starts with a high
    // surrogate, which lies in none of the ranges.
    const ushort c = text.at(0).unicode();
    return (c >= 0x4E00 && c <= 0x9FA5) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0x0400 && c <= 0x052F) || (c >= 0x0800 && c <= 0x4E00);
}

bool ReduceVariableNameValidator::isValid(std::string text) {
    updateValue();
    const QString name = QString::fromStdString(text);
    if (helper::isLuaVariableNameUsed(toUtf8(name))) {
        return false;
    }
    if (usedNames.contains(name)) {
        return false;
    }
    const auto length = static_cast<std::uint64_t>(name.size());
    if (length < minLength || length > maxLength) {
        return false;
    }
    if (!isAsciiLetterOrUnderscore(text) && !isLanguageFirstChr(name)) {
        return false;
    }
    if (allowSpecialCharacters) {
        return true;
    }
    if (name.contains(QLatin1Char('\\'))) {
        return false;
    }
    for (const QChar c : name) {
        if (isSpecialCharacter(c)) {
            return false;
        }
    }
    return true;
}

std::string ReduceVariableNameValidator::getMessage(std::string text) {
    updateValue();
    const QString name = QString::fromStdString(text);
    if (helper::isLuaVariableNameUsed(toUtf8(name))) {
        return toUtf8(translated(kScriptVariableMessage));
    }
    if (usedNames.contains(name)) {
        return toUtf8(translated(kNameUsedMessage));
    }
    const auto length = static_cast<std::uint64_t>(name.size());
    if (length < minLength || length > maxLength) {
        // Both numbers in one arg() call, so that a "%2" inside the first cannot be
        // substituted again.
        return toUtf8(
            translated(kLengthMessage).arg(QString::number(minLength), QString::number(maxLength)));
    }
    if (isAsciiLetterOrUnderscore(text) || isLanguageFirstChr(name)) {
        // The special-character rules have no message of their own.
        return std::string();
    }
    return toUtf8(translated(kFirstCharacterMessage));
}
