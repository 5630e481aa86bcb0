// The host's catalogue and the user-interface locale of one pendant command.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "quarvel/host/commands/host_translation.h"

namespace {

QString hostText(const char* context, const char* source) {
    return QCoreApplication::translate(context, source);
}

class HostTranslationTest : public ::testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(previous); }
    const QLocale previous;
};

TEST_F(HostTranslationTest, ChineseCatalogueLivesAsLongAsTheObject) {
    {
        const quarvel::host::HostTranslation translation("zh_CN");
        EXPECT_TRUE(translation.installed());
        EXPECT_EQ(QLocale().name(), "zh_CN");
        EXPECT_EQ(hostText("quarvel::host::PendantWindow", "&Installation"),
                  QString::fromUtf8("安装设置(&I)"));
        EXPECT_EQ(hostText("quarvel::host::KeypadDialog", "Cancel"), QString::fromUtf8("取消"));
        EXPECT_EQ(hostText("QObject", "TCP speed"), QString::fromUtf8("TCP 速度"));
    }
    EXPECT_EQ(QLocale().name(), previous.name());
    EXPECT_EQ(hostText("quarvel::host::PendantWindow", "&Installation"), "&Installation");
}

TEST_F(HostTranslationTest, LocaleNamesInTheFormsOfLangAreAccepted) {
    for (const char* name : {"zh_CN", "zh_CN.UTF-8", "zh-CN"}) {
        const quarvel::host::HostTranslation translation(name);
        EXPECT_TRUE(translation.installed()) << name;
        EXPECT_EQ(QLocale().name(), "zh_CN") << name;
    }
}

TEST_F(HostTranslationTest, LanguagesWithoutACatalogueKeepTheEnglishTexts) {
    for (const char* name : {"en_US", "C", "de_DE.UTF-8"}) {
        const quarvel::host::HostTranslation translation(name);
        EXPECT_FALSE(translation.installed()) << name;
        EXPECT_EQ(hostText("quarvel::host::PendantWindow", "&Installation"), "&Installation");
    }
}

// The standard buttons of a save-changes box and of a button box, as Qt names them.
struct StandardButtons {
    QString save, discard, cancel, ok;
};

StandardButtons standardButtons() {
    QMessageBox box(QMessageBox::Question, "Unsaved changes", "Save them?",
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QDialogButtonBox buttons(QDialogButtonBox::Ok);
    return {box.button(QMessageBox::Save)->text(), box.button(QMessageBox::Discard)->text(),
            box.button(QMessageBox::Cancel)->text(), buttons.button(QDialogButtonBox::Ok)->text()};
}

bool qtCatalogueInstalled(const QString& language) {
    return QFileInfo::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + "/qtbase_" +
                             language + ".qm");
}

const StandardButtons kEnglishButtons{"Save", "Discard", "Cancel", "OK"};
const StandardButtons kChineseButtons{QString::fromUtf8("保存"), QString::fromUtf8("丢弃"),
                                      QString::fromUtf8("取消"), QString::fromUtf8("确定")};

void expectButtons(const StandardButtons& expected, const std::string& where) {
    const StandardButtons shown = standardButtons();
    EXPECT_EQ(shown.save, expected.save) << where;
    EXPECT_EQ(shown.discard, expected.discard) << where;
    EXPECT_EQ(shown.cancel, expected.cancel) << where;
    EXPECT_EQ(shown.ok, expected.ok) << where;
}

// Qt's catalogue comes with the host's: Chinese standard buttons under zh_CN when Qt's
// catalogue is installed, English ones for a language without a catalogue of the host (even
// where Qt has one: de, ja) or of either (eo), and English again once the object is gone.
TEST_F(HostTranslationTest, StandardButtonsFollowTheHostsLanguage) {
    if (!qtCatalogueInstalled("zh_CN")) {
        GTEST_SKIP() << "Qt's Chinese catalogue is not installed (package qttranslations5-l10n)";
    }
    struct Row {
        const char* locale;
        bool qtInstalled;
        const StandardButtons& buttons;
    };
    const Row rows[] = {
        {"zh_CN", true, kChineseButtons},        {"zh_CN.UTF-8", true, kChineseButtons},
        {"de_DE.UTF-8", false, kEnglishButtons}, {"ja_JP", false, kEnglishButtons},
        {"eo", false, kEnglishButtons},          {"C", false, kEnglishButtons},
    };
    for (const Row& row : rows) {
        {
            const quarvel::host::HostTranslation translation(row.locale);
            EXPECT_EQ(translation.qtInstalled(), row.qtInstalled) << row.locale;
            expectButtons(row.buttons, row.locale);
        }
        expectButtons(kEnglishButtons, std::string("after ") + row.locale);
    }
}

// The locale of the environment (no --lang): run by CTest under LANG=zh_CN.UTF-8 as well;
// elsewhere only when the machine's own language is Chinese.
TEST(HostTranslationEnvironment, ChineseEnvironmentGivesChineseStandardButtons) {
    if (QLocale::system().name() != "zh_CN") {
        GTEST_SKIP() << "the environment's locale is " << QLocale::system().name().toStdString();
    }
    if (!qtCatalogueInstalled("zh_CN")) {
        GTEST_SKIP() << "Qt's Chinese catalogue is not installed (package qttranslations5-l10n)";
    }
    const quarvel::host::HostTranslation translation("");
    EXPECT_TRUE(translation.installed());
    EXPECT_TRUE(translation.qtInstalled());
    expectButtons(kChineseButtons, "environment");
}

}  // namespace
