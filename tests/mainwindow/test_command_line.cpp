// The account given on the command line: each first word names a key the
// rest of the program knows, "tiscali" included, which is no provider of the
// list but is shown and logged as it always was.
#include "core/provider_catalogue.h"
#include "core/usage_stats.h"
#include "mainwindow/command_line.h"
#include "mainwindow/usage_display.h"
#include "mainwindow/usage_log.h"

#include <gtest/gtest.h>

using namespace mainwindow;

namespace {

TEST(CommandLineAccount, EveryAccountWordGivesAKeyWithItsRules) {
    ASSERT_EQ(AccountIdentifiers(), core::CommandLineIds());
    ASSERT_FALSE(AccountIdentifiers().isEmpty());
    for (const QString &word : AccountIdentifiers()) {
        SCOPED_TRACE(word.toStdString());
        const auto account = ParseCommandLineAccount(word + QStringLiteral(" jan geheim wachtwoord"));
        ASSERT_TRUE(account.has_value());
        EXPECT_EQ(account->ProviderKey.toLower(), word);
        EXPECT_EQ(account->Login, QStringLiteral("jan"));
        EXPECT_EQ(account->Password, QStringLiteral("geheim wachtwoord"));
        EXPECT_NE(core::ProviderDescriptorOf(account->ProviderKey), nullptr);
    }
    for (const char *refused : {"other jan geheim", "Telenet jan geheim", "nosuch jan geheim"})
        EXPECT_FALSE(ParseCommandLineAccount(QString::fromLatin1(refused)).has_value()) << refused;
}

TEST(CommandLineAccount, TheTiscaliWordKeepsItsDisplayAndLog) {
    const auto account = ParseCommandLineAccount(QStringLiteral("tiscali jan geheim"));
    ASSERT_TRUE(account.has_value());
    ASSERT_EQ(account->ProviderKey, QStringLiteral("Tiscali"));
    core::UsageStats stats;
    const DisplayTypeInfo type = DeriveDisplayType(account->ProviderKey, stats, QStringLiteral("5"));
    EXPECT_EQ(type.DisplayType, QStringLiteral("0"));
    EXPECT_FALSE(type.HasPack);
    EXPECT_FALSE(type.HasWebSpace);
    const LogLayout layout = LogLayoutFor(account->ProviderKey);
    EXPECT_EQ(layout.columnCount, 4);
    EXPECT_EQ(layout.barColumn, 4);
    EXPECT_EQ(layout.secondColumn, 3);
    EXPECT_EQ(layout.columns[0].header, &core::LangTexts::TxtColDateTime);
    // The second column is a session's duration, shown as it is.
    EXPECT_EQ(LogCellText(account->ProviderKey, 2, QStringLiteral("01:20:00"), false),
              QStringLiteral("01:20:00"));
    // A key nothing knows keeps the display type it had.
    EXPECT_EQ(DeriveDisplayType(QStringLiteral("Nosuch"), stats, QStringLiteral("5")).DisplayType, QStringLiteral("5"));
}

} // namespace
