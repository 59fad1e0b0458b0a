// The version as every test reads it: the generated core/version.h, made from
// the project() line. Its texts and the build number the update server
// compares follow from its three parts. (The build numbers of given versions,
// and the versions the configure refuses, are the core.build_number_* tests.)
#include "core/version.h"

#include <QString>
#include <gtest/gtest.h>

TEST(Version, TheTextsAndTheBuildNumberFollowFromTheParts) {
    const QString version = QStringLiteral("%1.%2.%3").arg(core::kVersionMajor).arg(core::kVersionMinor).arg(core::kVersionPatch);
    EXPECT_EQ(QString::fromLatin1(core::kProgramVersion), version);
    EXPECT_EQ(QString::fromLatin1(core::kProgramTitle), QStringLiteral("Vondrel ") + version);
    // Each part within the range that gives every version a number of its own.
    EXPECT_GE(core::kVersionMajor, 0);
    EXPECT_GE(core::kVersionMinor, 0);
    EXPECT_LE(core::kVersionMinor, 9);
    EXPECT_GE(core::kVersionPatch, 0);
    EXPECT_LE(core::kVersionPatch, 9);
    EXPECT_EQ(core::kProgramBuildNumber,
              core::kVersionMajor * 1000 + core::kVersionMinor * 100 + core::kVersionPatch * 10);
}
