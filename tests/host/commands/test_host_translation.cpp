// The host's catalogue and the user-interface locale of one pendant command.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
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

}  // namespace
