// Test main: the tests' own PATH, a QApplication on the offscreen platform
// (unless a test run sets another), then every GoogleTest case but those that
// run only inside a child X session.
#include "support/hermetic.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    // Whatever PATH the run inherits, the tests and every process they start
    // find the build's programs and the system's tools, never an installed
    // or planted copy of the programs.
    qputenv("PATH", testsupport::HermeticPath().toLocal8Bit());
    // As under CTest: a window loaded in a test starts no traffic service of
    // its own, which would outlive the test; tests that need one start it.
    if (!qEnvironmentVariableIsSet("VONDREL_NO_SERVICE_START"))
        qputenv("VONDREL_NO_SERVICE_START", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Suites named ...ChildSession run only in the X session a case of the
    // same program starts, which runs the program again there with
    // VONDREL_X_SESSION set and a filter naming them (tests/ui/xsession.h).
    if (!qEnvironmentVariableIsSet("VONDREL_X_SESSION")) {
        std::string filter = GTEST_FLAG_GET(filter);
        filter += filter.find('-') == std::string::npos ? "-" : ":";
        GTEST_FLAG_SET(filter, filter + "*ChildSession.*");
    }
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return RUN_ALL_TESTS();
}
