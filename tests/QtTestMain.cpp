// The main of the Qt tests: a headless application (offscreen unless a platform is named), the
// Japanese face names mapped as the program maps them, and every Qt warning raised during a test
// turned into a failure. The window's tests run under the game's own application object, the
// display's under a plain GUI application.
#include "Faces.h"

#ifdef VORBIK_GAME_APPLICATION
#include "Application.h"
using TTestApplication = TApplication;
#else
#include <QGuiApplication>
using TTestApplication = QGuiApplication;
#endif

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

QStringList Warnings;

void Collect(QtMsgType type, const QMessageLogContext &, const QString &message) {
    // Notes about the surroundings are not the program's: the runtime folder depends on the
    // user running the tests, and the offscreen platform cannot pass size hints on.
    if (type != QtDebugMsg && type != QtInfoMsg && !message.startsWith("QStandardPaths:") &&
        !message.contains("propagateSizeHints"))
        Warnings << message;
}

class FailOnQtWarnings : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { Warnings.clear(); }
    void OnTestEnd(const ::testing::TestInfo &) override {
        for (const QString &warning : std::as_const(Warnings))
            ADD_FAILURE() << "Qt warned: " << warning.toStdString();
    }
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    qInstallMessageHandler(Collect);
    TTestApplication application(argc, argv);
    InstallFontSubstitutes();
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailOnQtWarnings);
    return RUN_ALL_TESTS();
}
