// Zone-name rules of ReduceVariableNameValidator, checked in their order: reserved words,
// taken names, length, first character, special characters.

#include <gtest/gtest.h>

#include <QChar>
#include <QString>
#include <QStringList>
#include <ostream>
#include <string>
#include <vector>

#include "common/reduce_variable_name_validator.h"
#include "map_translator.h"

namespace {

// The expected texts double as lookup keys in the translation test, so they must match the
// validator's source strings character for character.
const std::string kReservedMessage =
    "This name is already in use as a script variable and cannot be reused.";
const std::string kTakenMessage = "Error: Variable name already exists.";
const std::string kLengthMessage = "Error: The value is between 1 and 24 in length.";
const std::string kFirstCharMessage =
    "Error: The value starts with an underline, natural language, or letter.";

// The validator takes UTF-8 in a std::string, so names built as QString go through here.
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// A character given by its code point, also outside the Basic Multilingual Plane.
QString codePoint(uint ucs4) { return QString::fromUcs4(&ucs4, 1); }

// Pads to at least four digits, so 0x9 becomes "0009". The result goes into test labels, where the
// character itself might not be allowed.
QString hex(uint ucs4) { return QString::number(ucs4, 16).toUpper().rightJustified(4, '0'); }

// The names of the other zones while "Zone_1" is being renamed. Some of them break other
// rules too: being reserved is reported before being taken, being taken before the rest.
QStringList otherZoneNames() {
    // "end" is also reserved, "9lives" also starts with a digit and the 25 letters also exceed the
    // limit of 24. "Zone_1" is left out, which is why the zone may keep its own name.
    return {"Zone_2", "Zone_3", "end", "9lives", QString(25, QLatin1Char('t'))};
}

// One name with the verdict and message expected for it. The label becomes part of the test's
// name, so it has to be unique and consist of ASCII letters, digits and underscores.
struct NameCase {
    std::string label;
    std::string text;
    bool valid;
    // Empty for a valid name, but also for one refused because of a special character or
    // whitespace. An empty message alone therefore does not mean that the name is valid.
    std::string message;
    bool allowSpecialCharacters = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the name's text instead of the raw
// bytes of the struct.
void PrintTo(const NameCase& name, std::ostream* out) { *out << '"' << name.text << '"'; }

// Builds the table rule by rule, in the order of the checks. Names that break two rules pin that
// order, since the message tells which rule answered first.
std::vector<NameCase> nameCases() {
    std::vector<NameCase> cases;

    // Reserved words, exact and case-sensitive.
    for (const char* word :
         {"__VAR",  "and",      "break", "do",   "else",  "elseif", "end", "false",
          "for",    "function", "if",    "in",   "local", "nil",    "not", "or",
          "repeat", "return",   "then",  "true", "until", "while",  "goto"}) {
        // "end" is in otherZoneNames() as well, so its case also shows that the reserved message
        // wins over the taken one.
        cases.push_back(
            {std::string("RejectsReservedWord_") + word, word, false, kReservedMessage});
    }
    cases.push_back({"AcceptsCapitalisedReservedWord", "And", true, ""});
    cases.push_back({"AcceptsCapitalisedGoto", "Goto", true, ""});
    cases.push_back({"AcceptsLowerCaseVar", "__var", true, ""});
    cases.push_back({"AcceptsReservedWordInsideName", "end_zone", true, ""});

    // Taken names: another zone's, not the zone's own.
    cases.push_back({"RejectsOtherZonesName", "Zone_2", false, kTakenMessage});
    cases.push_back({"AcceptsOwnName", "Zone_1", true, ""});
    cases.push_back({"TakenNamesAreCaseSensitive", "zone_2", true, ""});
    cases.push_back({"TakenBeforeFirstCharacter", "9lives", false, kTakenMessage});
    cases.push_back({"TakenBeforeLength", std::string(25, 't'), false, kTakenMessage});

    // Length, in UTF-16 code units of the decoded text.
    cases.push_back({"RejectsEmptyText", "", false, kLengthMessage});
    // 24 and 25 are the two sides of the upper limit.
    cases.push_back({"Accepts24Letters", std::string(24, 'a'), true, ""});
    cases.push_back({"Rejects25Letters", std::string(25, 'a'), false, kLengthMessage});
    // Each of these characters takes three bytes in UTF-8, 72 in all. Acceptance shows that the
    // limit does not apply to the bytes of the std::string passed in.
    cases.push_back({"Accepts24Ideographs", utf8(QString(24, QChar(0x533A))), true, ""});
    cases.push_back(
        {"Rejects25Ideographs", utf8(QString(25, QChar(0x533A))), false, kLengthMessage});
    // Lies outside the Basic Multilingual Plane, so it takes two UTF-16 code units.
    const QString emoji = codePoint(0x1F600);
    // 1 + 11 * 2 = 23 code units, within the limit.
    cases.push_back({"Accepts23CodeUnitsOf12Characters", utf8("a" + emoji.repeated(11)), true, ""});
    // 1 + 12 * 2 = 25 code units, so the name is too long although it has just 13 characters.
    cases.push_back({"CountsSurrogatePairsAsTwoCodeUnits", utf8("a" + emoji.repeated(12)), false,
                     kLengthMessage});
    // Breaks both the length and the first-character rule; the length is reported.
    cases.push_back({"LengthBeforeFirstCharacter", std::string(25, '1'), false, kLengthMessage});
    cases.push_back(
        {"LengthBeforeSpecialCharacters", "a" + std::string(24, '-'), false, kLengthMessage});

    // First character.
    cases.push_back({"AcceptsUnderscoreFirst", "_zone", true, ""});
    cases.push_back({"AcceptsLowerCaseLetterFirst", "zone", true, ""});
    cases.push_back({"AcceptsUpperCaseLetterFirst", "Zone", true, ""});
    cases.push_back({"AcceptsSingleLetter", "z", true, ""});
    cases.push_back({"RejectsDigitFirst", "1zone", false, kFirstCharMessage});
    cases.push_back(
        {"RejectsEAcuteFirst", utf8(QString::fromUtf8("\xC3\xA9quipe")), false, kFirstCharMessage});
    cases.push_back(
        {"AcceptsCjkFirst", utf8(QString::fromUtf8("\xE5\x8C\xBA\xE5\x9F\x9F")), true, ""});
    cases.push_back(
        {"AcceptsHangulFirst", utf8(QString::fromUtf8("\xEA\xB5\xAC\xEC\x97\xAD")), true, ""});
    cases.push_back({"AcceptsCyrillicFirst",
                     utf8(QString::fromUtf8("\xD0\x97\xD0\xBE\xD0\xBD\xD0\xB0")), true, ""});
    // U+20000 is stored as a surrogate pair, so the first QChar is a surrogate and not a character
    // of an accepted range.
    cases.push_back({"RejectsCharacterOutsideBmpFirst", utf8(codePoint(0x20000) + "a"), false,
                     kFirstCharMessage});
    cases.push_back({"RejectsSpecialCharacterFirst", "-zone", false, kFirstCharMessage});
    cases.push_back({"RejectsSpaceFirst", " zone", false, kFirstCharMessage});
    // Edges of the accepted ranges.
    const struct {
        // Neighbouring values fix where a range begins or ends: 0x03FF is refused and 0x0400
        // accepted, 0x052F accepted and 0x0530 refused, 0x9FA5 accepted and 0x9FA6 refused.
        uint ucs4;
        bool accepted;
    } firstChars[] = {{0x00C0, false}, {0x03A9, false}, {0x03FF, false}, {0x0400, true},
                      {0x052F, true},  {0x0530, false}, {0x07FF, false}, {0x0800, true},
                      {0x3042, true},  {0x4E00, true},  {0x9FA5, true},  {0x9FA6, false},
                      {0xABFF, false}, {0xAC00, true},  {0xD7AF, true},  {0xE000, false},
                      {0xFFE5, false}};
    // The added "x" is acceptable in itself, so the verdict depends on the first character. The
    // code point in the label keeps the test names distinct.
    for (const auto& first : firstChars) {
        cases.push_back(
            {(first.accepted ? "AcceptsFirst_U" : "RejectsFirst_U") + hex(first.ucs4).toStdString(),
             utf8(codePoint(first.ucs4) + "x"), first.accepted,
             first.accepted ? "" : kFirstCharMessage});
    }

    // Special characters and whitespace after a valid first character: no message.
    const QString special =
        QString::fromUtf8("\\\xE2\x80\xB0\xEF\xBF\xA5%`|&$<>.=^*+@~'{};[]:!,-#?()/");
    // Splits the text into single UTF-16 code units, each of which gets a case of its own.
    QList<QChar> forbidden(special.begin(), special.end());
    // The list goes beyond ASCII blanks: the no-break space, the line separator and the
    // ideographic space are refused too.
    for (ushort space : {0x0020, 0x0009, 0x000A, 0x000D, 0x00A0, 0x2028, 0x3000}) {
        forbidden.append(QChar(space));
    }
    // Placed between "a" and "b", the character can't fail the first-character rule, so the
    // refusal comes from the last check. The label uses the hex code because characters such as
    // "-" are not allowed in a test name.
    for (const QChar c : forbidden) {
        cases.push_back({"RejectsCharacter_U" + hex(c.unicode()).toStdString(),
                         utf8(QString("a") + c + "b"), false, ""});
    }
    // The loop above tries characters in the middle of a name; this one stands at the end.
    cases.push_back({"RejectsTrailingBackslash", "zone\\", false, ""});
    // U+3000 lies in an accepted first-character range but is whitespace.
    cases.push_back(
        {"RejectsIdeographicSpaceFirst", utf8(QString(QChar(0x3000)) + "a"), false, ""});

    // Acceptable names.
    cases.push_back({"AcceptsLettersDigitsUnderscores", "Zone_2b_10", true, ""});
    cases.push_back({"AcceptsMixedScripts", utf8(QString::fromUtf8("a\xE5\x8C\xBA_1")), true, ""});

    // With special characters allowed, only the first four rules apply.
    cases.push_back({"AllowedSpecialHyphen", "a-b", true, "", true});
    cases.push_back({"AllowedSpecialBackslash", "a\\b", true, "", true});
    cases.push_back({"AllowedSpecialSpace", "a b.c", true, "", true});
    cases.push_back({"AllowedSpecialStillRejectsReserved", "while", false, kReservedMessage, true});
    cases.push_back({"AllowedSpecialStillRejectsTaken", "Zone_3", false, kTakenMessage, true});
    cases.push_back({"AllowedSpecialStillRejectsEmpty", "", false, kLengthMessage, true});
    cases.push_back({"AllowedSpecialStillChecksFirst", "-ab", false, kFirstCharMessage, true});
    return cases;
}

class ReduceVariableNameValidatorRules : public ::testing::TestWithParam<NameCase> {};

// Each case gets a new validator, so no list of names carries over from another case. Verdict and
// message are checked separately because a refusal can come without a message.
TEST_P(ReduceVariableNameValidatorRules, JudgesName) {
    const NameCase& name = GetParam();
    ReduceVariableNameValidator validator(otherZoneNames, name.allowSpecialCharacters);
    EXPECT_EQ(validator.isValid(name.text), name.valid);
    EXPECT_EQ(validator.getMessage(name.text), name.message);
}

// The lambda names each test after its label, so a failing rule can be read from the test name
// instead of an index.
INSTANTIATE_TEST_SUITE_P(ReduceVariableNameValidator, ReduceVariableNameValidatorRules,
                         ::testing::ValuesIn(nameCases()),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                             return info.param.label;
                         });

// usedNames is still empty although a provider was passed: construction does not fetch the names,
// the first check does.
TEST(ReduceVariableNameValidator, StartsWithLimitsAndNoTakenNames) {
    ReduceVariableNameValidator validator(otherZoneNames, true);
    EXPECT_EQ(validator.minLength, 1u);
    EXPECT_EQ(validator.maxLength, 24u);
    EXPECT_TRUE(validator.usedNames.isEmpty());
    EXPECT_TRUE(validator.allowSpecialCharacters);
}

// The lambda captures zones and calls by reference, so the test can change the list between checks
// and count the fetches.
TEST(ReduceVariableNameValidator, AsksProviderAnewOnEveryCall) {
    QStringList zones;
    int calls = 0;
    ReduceVariableNameValidator validator(
        [&] {
            ++calls;
            return zones;
        },
        false);

    EXPECT_TRUE(validator.isValid("Zone_9"));
    // No call tells the validator about the change; the next check has to fetch the list itself.
    zones = QStringList{"Zone_9"};
    EXPECT_FALSE(validator.isValid("Zone_9"));
    EXPECT_EQ(validator.getMessage("Zone_9"), kTakenMessage);
    zones.clear();
    EXPECT_EQ(validator.getMessage("Zone_9"), "");
    EXPECT_TRUE(validator.isValid("Zone_9"));
    // Three isValid and two getMessage calls make 5: each fetches once, and the constructor not at
    // all.
    EXPECT_EQ(calls, 5);
}

// The first check stores the provider's list in usedNames. Once the provider is null,
// updateValue() leaves that list as it is, so "Zone_9" stays taken.
TEST(ReduceVariableNameValidator, EmptyProviderKeepsLastList) {
    ReduceVariableNameValidator validator([] { return QStringList{"Zone_9"}; }, false);
    EXPECT_FALSE(validator.isValid("Zone_9"));

    validator.namesProvider = nullptr;
    validator.updateValue();
    EXPECT_EQ(validator.usedNames, QStringList{"Zone_9"});
    EXPECT_FALSE(validator.isValid("Zone_9"));
    EXPECT_EQ(validator.getMessage("Zone_9"), kTakenMessage);

    // With no provider from the start there is no earlier list to keep, so no name counts as
    // taken.
    ReduceVariableNameValidator withoutProvider(nullptr, false);
    EXPECT_TRUE(withoutProvider.isValid("Zone_9"));
    EXPECT_TRUE(withoutProvider.usedNames.isEmpty());
}

TEST(ReduceVariableNameValidator, LengthMessageNamesCurrentLimits) {
    ReduceVariableNameValidator validator(nullptr, false);
    // The limits are read at each check, so changing them after construction affects both the
    // verdict and the numbers in the message.
    validator.minLength = 2;
    validator.maxLength = 8;
    EXPECT_FALSE(validator.isValid("a"));
    EXPECT_EQ(validator.getMessage("a"), "Error: The value is between 2 and 8 in length.");
    EXPECT_TRUE(validator.isValid("ab"));
    // Nine letters, one above the new maximum of 8.
    EXPECT_EQ(validator.getMessage("abcdefghi"), "Error: The value is between 2 and 8 in length.");
}

// The messages are looked up in the "QObject" context. For the length message the key is the text
// with its placeholders, so the numbers have to be filled in after translation.
TEST(ReduceVariableNameValidator, TranslatesMessages) {
    MapTranslator translator;
    // The length translation names %2 before %1, which shows that the limits are matched by
    // placeholder number and not by position. Some literals are split after a hex escape because a
    // following "b" would be read as another hex digit.
    translator
        .add("QObject", QString::fromStdString(kReservedMessage),
             QString::fromUtf8("\xE8\xAF\xA5\xE5\x90\x8D\xE7\xA7\xB0\xE5\xB7\xB2\xE4\xBF\x9D"
                               "\xE7\x95\x99"))
        .add("QObject", QString::fromStdString(kTakenMessage), "Nom d\xC3\xA9j\xC3\xA0 pris.")
        .add("QObject", "Error: The value is between %1 and %2 in length.",
             "Longueur de %2 au plus, %1 au moins.")
        .add("QObject", QString::fromStdString(kFirstCharMessage),
             QString::fromUtf8("D\xC3\xA9"
                               "but."));

    // Each of the first four names breaks a different rule, and "zone" breaks none and so has no
    // text to translate.
    const struct {
        const char* text;
        std::string message;
    } cases[] = {
        {"local", "\xE8\xAF\xA5\xE5\x90\x8D\xE7\xA7\xB0\xE5\xB7\xB2\xE4\xBF\x9D\xE7\x95\x99"},
        {"Zone_2", "Nom d\xC3\xA9j\xC3\xA0 pris."},
        {"", "Longueur de 24 au plus, 1 au moins."},
        {"7up",
         "D\xC3\xA9"
         "but."},
        {"zone", ""},
    };
    ReduceVariableNameValidator validator(otherZoneNames, false);
    for (const auto& name : cases) {
        SCOPED_TRACE(name.text);
        EXPECT_EQ(validator.getMessage(name.text), name.message);
    }
}

// ASCII letters give false here although a name may start with one, so the validator must accept
// those by a separate check. Empty text gives false as well.
TEST(ReduceVariableNameValidator, IsLanguageFirstChrLooksAtFirstCharacterOnly) {
    // The literal is split before "a" because the hex escape would otherwise take that letter in
    // as a digit.
    const struct {
        QString text;
        bool expected;
    } cases[] = {
        {"", false},
        {"a", false},
        {QString::fromUtf8("a\xE5\x8C\xBA"), false},
        {QString::fromUtf8("\xE5\x8C\xBA"
                           "a"),
         true},
        {QString::fromUtf8("\xD0\x97"), true},
        {codePoint(0x20000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ReduceVariableNameValidator::isLanguageFirstChr(c.text), c.expected);
    }
}

}  // namespace
