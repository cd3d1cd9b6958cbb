#include "ApplicationService.h"
#include "ConnectionEditor.h"
#include "DravikApp.h"
#include "MainWindow.h"
#include "QueueStore.h"
#include "WindowProbe.h"

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QSpinBox>

namespace {

// The program as the session starts it, on the tests' session bus or, with `bus` false, on none.
void start(QProcess& program, bool bus, const QStringList& arguments = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!bus)
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(DRAVIK_BINARY_DIR "/bin/dravik", arguments);
}

} // namespace

TEST(SingleWindow, ASecondStartLeavesThePersonWithTheRunningWindow)
{
    for (const bool bus : {true, false}) {
        SCOPED_TRACE(bus ? "session bus" : "no session bus");
        QFile::remove(QueueStore::file());
        QProcess first;
        start(first, bus);
        // Written by the model at its start, which comes after the session was claimed.
        ASSERT_TRUE(QTest::qWaitFor([] { return QFile::exists(QueueStore::file()); }, 30000));
        QProcess second;
        start(second, bus);
        ASSERT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(first.state(), QProcess::Running);
        first.terminate();
        ASSERT_TRUE(first.waitForFinished(30000));
        EXPECT_EQ(first.exitCode(), 0);
    }
}

// This process is the running copy here: a window closed while transfers went on comes back, and
// the link a second start was given opens in it, here a server without a saved profile: the editor,
// filled in from the link, says what the link could not give.
TEST(SingleWindow, TheRunningCopyOpensTheLinkOfASecondStart)
{
    ApplicationService service;
    ASSERT_EQ(service.claim({}), ApplicationService::Claim::first);
    DravikApp program;
    QObject::connect(&service, &ApplicationService::activated, &program, &DravikApp::activate);
    program.window().show();
    program.window().hide();

    QProcess second;
    start(second, true, {"sftp://anna:secret@files.example.org:2222/srv/data/"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(program.window().isVisible());
    ASSERT_TRUE(QTest::qWaitFor([] { return openWindow<ConnectionEditor>() != nullptr; }, 30000));
    const ConnectionEditor& editor = *openWindow<ConnectionEditor>();
    EXPECT_EQ(control<QLineEdit>(editor, L("server"))->text(), "files.example.org");
    EXPECT_EQ(control<QSpinBox>(editor, L("port"))->value(), 2222);
    EXPECT_EQ(control<QComboBox>(editor, L("protocol"))->currentText(), FTPProtocols::label(FTPProtocol::sftp));
    EXPECT_EQ(control<QLineEdit>(editor, L("username"))->text(), "anna");
    EXPECT_EQ(control<QLineEdit>(editor, L("password"))->text(), "");
    EXPECT_EQ(control<QLineEdit>(editor, L("initial_folder"))->text(), "/srv/data");
    EXPECT_NE(control<QLabel>(editor, L("link_fingerprint_needed") + ' ' + L("link_password_ignored")), nullptr);
}
