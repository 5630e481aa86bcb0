#pragma once

#include <lumo/tarv_scope/input_validator.h>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

// Judges zone names typed on the on-screen keyboard by the variable-name rules of the
// controller's script language. A name is acceptable when it
//   1. is not "__VAR" or a reserved word (case-sensitive),
//   2. is not in the list of taken names (case-sensitive),
//   3. has minLength to maxLength UTF-16 code units,
//   4. starts with "_", an ASCII letter, or a letter accepted by isLanguageFirstChr,
//   5. contains none of the characters \ ‰ ￥ % ` | & $ < > . = ^ * + @ ~ ' { } ; [ ] : ! , -
//      # ? ( ) / and no whitespace (skipped when allowSpecialCharacters is true).
// The rules are checked in that order. Text is UTF-8 in and out.
class ReduceVariableNameValidator : public lumo::tarv_scope::InputValidator {
public:
    using NamesProvider = std::function<QStringList()>;

    // `namesProvider` returns the names that count as taken and is asked again before
    // every check; it may be empty, in which case the last list stays in force.
    ReduceVariableNameValidator(NamesProvider namesProvider, bool allowSpecialCharacters);

    bool isValid(std::string text) override;
    // The translated message of the first broken rule among rules 1 to 4; empty when the
    // text passes them (also when it breaks only rule 5).
    std::string getMessage(std::string text) override;

    // Refreshes usedNames from the provider; leaves it unchanged when there is none.
    void updateValue();

    // True when the first UTF-16 code unit of `text` lies in U+4E00..U+9FA5 (CJK),
    // U+AC00..U+D7AF (Hangul), U+0400..U+052F (Cyrillic) or U+0800..U+4E00. False for
    // the empty text.
    static bool isLanguageFirstChr(QString text);

    QStringList usedNames;
    bool allowSpecialCharacters;
    std::uint64_t minLength = 1;
    std::uint64_t maxLength = 24;
    NamesProvider namesProvider;
};
