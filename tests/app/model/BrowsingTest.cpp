#include "FileFilterModel.h"
#include "FileListModel.h"
#include "L10n.h"
#include "ModelTest.h"
#include "PrivateKeyring.h"
#include "ProfileStore.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using ftptest::permissionsOf;

namespace {

QStringList names(const QList<FileEntry>& entries)
{
    QStringList list;
    for (const FileEntry& entry : entries)
        list << entry.name;
    return list;
}

} // namespace

TEST_F(ModelTest, OnlyTheNewestConnectOrBrowseIsAppliedAndAStaleFailureIsSilent)
{
    server.put("/a/in-a.txt", "a");
    server.put("/b/in-b.txt", "b");
    start();
    QAbstractItemModelTester tester(model->visibleRemoteFiles());
    ServerProfile first = profile;
    first.initialPath = "/a";
    ServerProfile second = profile;
    second.initialPath = "/b";
    second.name = "Second";
    model->connect(first, ProFTPDServer::password());
    connectToServer(second);
    settle();
    EXPECT_EQ(model->connectedProfile(), second);
    EXPECT_EQ(model->remotePath(), "/b");
    EXPECT_EQ(names(model->remoteFiles()), QStringList{"in-b.txt"});
    EXPECT_EQ(activity().filter("Connected to").size(), 1);

    model->browse("/a");
    model->browse("/");
    settle();
    EXPECT_EQ(model->remotePath(), "/");
    EXPECT_EQ(names(model->remoteFiles()), (QStringList{"a", "b", "slow"}));

    // A failed listing keeps the folder on screen.
    model->browse("/missing");
    settle();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->remotePath(), "/");
    EXPECT_EQ(model->remoteFiles().size(), 3);
    EXPECT_FALSE(model->errorMessage().isEmpty());
    model->setErrorMessage({});

    // A login that fails after the person has disconnected shows nothing.
    model->connect(profile, "wrong password");
    model->disconnect();
    settle();
    EXPECT_FALSE(model->isConnected());
    EXPECT_EQ(model->errorMessage(), QString());
    EXPECT_EQ(model->remotePath(), "/");
    EXPECT_TRUE(model->remoteFiles().isEmpty());

    model->connect(profile, "wrong password");
    settle();
    EXPECT_FALSE(model->isConnected());
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(activity().last(), model->errorMessage());
}

// A link's password is never used: the saved profile connects with its own.
TEST_F(ModelTest, ALinkLandsOnItsPathOverItsSavedProfileOrOpensTheEditorOnANewOne)
{
    REQUIRE_PRIVATE_KEYRING();
    const PrivateKeyring keyring;
    server.put("/pub/docs/notes.txt", "notes");
    server.put("/pub/docs/sub/inner.txt", "inner");
    start();
    ServerProfile remembered = profile;
    remembered.rememberPassword = true;
    QFuture<std::optional<QString>> saved = model->save(remembered, ProFTPDServer::password());
    ASSERT_TRUE(eventually([&] { return saved.isFinished(); }));
    ASSERT_EQ(saved.result(), std::nullopt);

    const QString link = "ftp://tester:wrong@127.0.0.1:" + QString::number(profile.port);
    const struct {
        const char* path;
        const char* folder;
        QSet<QString> selection;
    } cases[] = {
        {"/pub/docs/notes.txt", "/pub/docs", {"notes.txt"}},
        {"/pub/docs/sub", "/pub/docs/sub", {}},
        {"/pub/docs/", "/pub/docs", {}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.path);
        model->openLink(link + one.path);
        ASSERT_TRUE(eventually([&] {
            return model->isConnected() && !model->busy() && model->remotePath() == one.folder;
        })) << model->errorMessage().toStdString();
        EXPECT_EQ(model->connectedProfile(), remembered);
        EXPECT_EQ(model->remoteSelection(), one.selection);
    }
    EXPECT_EQ(activity().filter(L("link_password_ignored")).size(), 3);
    EXPECT_EQ(model->errorMessage(), QString());
    EXPECT_EQ(model->profiles(), QList<ServerProfile>{remembered});

    // A malformed link changes nothing but the alert.
    model->openLink(link + ":21/");
    EXPECT_EQ(model->errorMessage(), L("link_bad_port"));
    EXPECT_TRUE(model->isConnected());

    model->openLink("ftp://carl:secret@127.0.0.1:" + QString::number(profile.port) + "/pub/docs/notes.txt");
    ASSERT_TRUE(model->showConnectionEditor());
    const ServerProfile created = *model->editingProfile();
    EXPECT_EQ(created.username, "carl");
    EXPECT_EQ(created.protocolType, FTPProtocol::explicitTLS);
    EXPECT_EQ(created.initialPath, "/pub/docs");
    EXPECT_EQ(model->connectionNotice(), L("link_password_ignored"));
    model->setShowConnectionEditor(false);
    EXPECT_EQ(model->connectionNotice(), QString());
    EXPECT_FALSE(contentOf(ProfileStore::file()).contains("wrong"));
}

TEST_F(ModelTest, RemoteFileOperationsChangeTheServerAndListTheFolderAgain)
{
    server.put("/top.txt", "top");
    server.put("/keep.txt", "keep");
    start();
    connectToServer();

    model->createRemoteFolder("made");
    ASSERT_TRUE(eventually([&] { return !model->busy() && names(model->remoteFiles()).contains("made"); }));
    EXPECT_TRUE(QFileInfo(server.local("/made")).isDir());
    EXPECT_TRUE(activity().contains("Folder created: /made"));
    EXPECT_EQ(model->remoteSelection(), QSet<QString>{"made"});
    // Going up selects the folder left; going elsewhere selects nothing.
    const std::pair<QString, QSet<QString>> visits[] = {{"/made", {}}, {"/", {"made"}}};
    for (const auto& visit : visits) {
        model->browse(visit.first);
        ASSERT_TRUE(eventually([&] { return !model->busy() && model->remotePath() == visit.first; }));
        EXPECT_EQ(model->remoteSelection(), visit.second) << visit.first.toStdString();
    }

    // Renaming onto a name the listing holds sends nothing.
    select(false, {"top.txt"});
    model->renameSelection(false, "keep.txt");
    EXPECT_EQ(model->errorMessage(), "An item with this name already exists.");
    EXPECT_FALSE(model->busy());
    model->setErrorMessage({});
    model->renameSelection(false, "renamed.txt");
    ASSERT_TRUE(eventually([&] { return !model->busy() && names(model->remoteFiles()).contains("renamed.txt"); }));
    EXPECT_EQ(contentOf(server.local("/renamed.txt")), "top");
    EXPECT_EQ(activity().last(), "Renamed top.txt to renamed.txt");
    EXPECT_EQ(model->remoteSelection(), QSet<QString>{"renamed.txt"});

    model->changePermissions("600");
    ASSERT_TRUE(eventually([&] { return !model->busy(); }));
    EXPECT_EQ(permissionsOf(server.local("/renamed.txt")), 0600u);

    // The first button cancels; the second deletes, folders with everything in them.
    server.put("/made/inner.txt", "inner");
    select(false, {"made", "renamed.txt"});
    prompter.alertAnswers = {0, 1, 1};
    model->deleteSelection(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(QFileInfo::exists(server.local("/made/inner.txt")));
    model->deleteSelection(false);
    ASSERT_TRUE(eventually([&] { return !model->busy() && model->remoteFiles().size() == 2; }));
    EXPECT_FALSE(QFileInfo::exists(server.local("/made")));
    EXPECT_FALSE(QFileInfo::exists(server.local("/renamed.txt")));
    EXPECT_EQ(activity().last(), "Deleted 2 items");
    server.put("/gone.txt", "gone");
    model->browse();
    ASSERT_TRUE(eventually([&] { return !model->busy() && names(model->remoteFiles()).contains("gone.txt"); }));
    select(false, {"gone.txt"});
    model->deleteSelection(false);
    ASSERT_TRUE(eventually([&] { return !model->busy() && !names(model->remoteFiles()).contains("gone.txt"); }));
    EXPECT_EQ(activity().last(), "Deleted gone.txt");
    EXPECT_EQ(prompter.asked,
              (QStringList{"alert: Delete 2 items from the server?", "alert: Delete 2 items from the server?",
                           "alert: Delete 1 item from the server?"}));
    EXPECT_EQ(model->errorMessage(), QString());

    // A link is opened as the folder it leads to; one that leads to a file or nowhere opens nothing.
    QDir().mkpath(server.local("/target/inner"));
    QFile::link("target", server.local("/folder link"));
    QFile::link("keep.txt", server.local("/file link"));
    QFile::link("loop", server.local("/loop"));
    model->browse();
    ASSERT_TRUE(eventually([&] { return !model->busy(); }));
    for (const QString link : {"file link", "loop", "folder link"}) {
        select(false, {link});
        model->openRemoteSelection();
        ASSERT_TRUE(eventually([&] { return !model->busy(); }));
    }
    EXPECT_EQ(model->remotePath(), "/folder link");
    EXPECT_EQ(names(model->remoteFiles()), QStringList{"inner"});
    EXPECT_EQ(model->errorMessage(), QString());
}

TEST(LocalPaneTest, LocalOperationsActAtOnceAndNeverReplaceAnExistingItem)
{
    ScriptedPrompter prompter;
    TemporaryFolder local;
    local.write(".hidden", "h");
    local.write("Report.txt", "r");
    local.write("b.txt", "b");
    local.write("c.txt", "c");
    local.write("sub/inner.txt", "i");
    AppModel model(prompter);
    QAbstractItemModelTester files(model.visibleLocalFiles());
    ASSERT_TRUE(listedLocally(model, [&] { model.openLocal(local.path()); }));
    EXPECT_EQ(names(model.localFiles()), (QStringList{"sub", ".hidden", "b.txt", "c.txt", "Report.txt"}));

    const struct {
        bool showHidden;
        QString search;
        QStringList shown;
    } filters[] = {
        {false, "", {"sub", "b.txt", "c.txt", "Report.txt"}},
        {true, "", {"sub", ".hidden", "b.txt", "c.txt", "Report.txt"}},
        {false, "REP", {"Report.txt"}},
        {true, "t ", {}},
    };
    for (const auto& filter : filters) {
        model.setShowHidden(filter.showHidden);
        model.setLocalSearch(filter.search);
        EXPECT_EQ(names(model.visible(model.localFiles(), filter.search)), filter.shown) << filter.search.toStdString();
        EXPECT_EQ(model.visibleLocalFiles()->rowCount(), filter.shown.size());
    }

    EXPECT_TRUE(listedLocally(model, [&] { model.createLocalFolder("new"); }));
    EXPECT_EQ(model.localSelection(), QSet<QString>{"new"});
    model.createLocalFolder("new");
    EXPECT_TRUE(QFileInfo(local.file("new")).isDir());
    EXPECT_EQ(model.errorMessage(), "File exists: " + local.file("new"));
    model.setErrorMessage({});

    model.setLocalSelection({"b.txt"});
    model.renameSelection(true, "c.txt");
    EXPECT_EQ(contentOf(local.file("c.txt")), "c");
    EXPECT_EQ(model.errorMessage(), "File exists: " + local.file("c.txt"));
    EXPECT_TRUE(listedLocally(model, [&] { model.renameSelection(true, "d.txt"); }));
    EXPECT_EQ(contentOf(local.file("d.txt")), "b");
    EXPECT_EQ(model.localSelection(), QSet<QString>{"d.txt"});

    model.setLocalSelection({"sub"});
    EXPECT_TRUE(listedLocally(model, [&] { model.openLocalSelection(); }));
    EXPECT_EQ(model.localURL(), local.file("sub"));
    EXPECT_EQ(names(model.localFiles()), QStringList{"inner.txt"});
    EXPECT_EQ(model.localSelection(), QSet<QString>{});
    EXPECT_TRUE(listedLocally(model, [&] { model.openLocal(local.path()); }));
    EXPECT_EQ(model.localSelection(), QSet<QString>{"sub"});
}

TEST(LocalPaneTest, TrashingStopsAtTheFirstItemThatCannotGoAndListsTheFolderAgain)
{
    ScriptedPrompter prompter;
    TemporaryFolder local;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        local.write(name, name);
    AppModel model(prompter);
    ASSERT_TRUE(listedLocally(model, [&] { model.openLocal(local.path()); }));
    model.setLocalSelection({"a.txt", "b.txt", "c.txt"});
    // Gone from the disk, though still listed.
    QFile::remove(local.file("b.txt"));
    prompter.alertAnswers = {1};
    ASSERT_TRUE(listedLocally(model, [&] { model.deleteSelection(true); }));
    EXPECT_EQ(prompter.asked, QStringList{"alert: Move 3 items to the trash?"});
    EXPECT_EQ(names(model.localFiles()), QStringList{"c.txt"});
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files";
    EXPECT_EQ(QDir(trash).entryList(QDir::Files), QStringList{"a.txt"});
    EXPECT_EQ(model.activity().first().text, model.errorMessage());
}

namespace {

struct CommandCase {
    const char* state;
    std::function<void()> enter;
    QSet<Command> enabled;
};

} // namespace

// Each row enters a state from the one before; every command not listed must be unavailable.
TEST_F(ModelTest, EachStateOffersExactlyItsCommandsAndTheGuardsAgree)
{
    server.put("/folder/inner.txt", "i");
    server.put("/file.txt", "f");
    QFile(local.path() + "/mine.txt").open(QIODevice::WriteOnly);
    start();
    using enum Command;
    const QSet<Command> always{localUp,   localRefresh,      refreshPanels, localNewFolder,
                               localGoTo, chooseLocalFolder, newConnection, checkUpdates};
    const QSet<Command> connected =
        always + QSet<Command>{remoteRefresh, remoteNewFolder, remoteGoTo, disconnect, compare};
    const QList<CommandCase> cases = {
        {"disconnected", [] {}, always + QSet<Command>{Command::connect}},
        {"disconnected, a local file selected", [this] { select(true, {"mine.txt"}); },
         always + QSet<Command>{Command::connect, localRename, localDelete, showInFileManager}},
        {"connected at the root, a local file selected", [this] { connectToServer(); },
         connected + QSet<Command>{localRename, localDelete, showInFileManager, upload}},
        {"a remote folder selected", [this] { select(false, {"folder"}); },
         connected + QSet<Command>{localRename, localDelete, showInFileManager, upload, remoteOpenFolder, remoteRename,
                                   remoteDelete, permissions, download}},
        {"a remote file and a folder selected",
         [this] {
             select(false, {"folder", "file.txt"});
         },
         connected +
             QSet<Command>{localRename, localDelete, showInFileManager, upload, remoteDelete, permissions, download}},
        {"a remote file selected", [this] { select(false, {"file.txt"}); },
         connected + QSet<Command>{localRename, localDelete, showInFileManager, upload, remoteRename, remoteDelete,
                                   permissions, download, editRemote}},
        {"a remote listing runs", [this] { model->browse(); },
         always + QSet<Command>{remoteRefresh, remoteGoTo, disconnect, showInFileManager}},
        {"a transfer waits",
         [this] {
             ASSERT_TRUE(eventually([this] { return !model->busy(); }));
             select(false, {"file.txt"});
             model->setQueuePaused(true);
             model->enqueue(false);
             ASSERT_TRUE(eventually([this] { return model->pendingCount() == 1 && !model->planning(); }));
         },
         connected + QSet<Command>{showInFileManager, upload, download, editRemote}},
    };
    int changes = 0;
    QObject::connect(model.get(), &AppModel::commandsChanged, [&] { ++changes; });
    for (const CommandCase& row : cases) {
        SCOPED_TRACE(row.state);
        const int before = changes;
        row.enter();
        if (&row != &cases.first()) {
            EXPECT_GT(changes, before);
        }
        for (int command = 0; command <= static_cast<int>(checkUpdates); ++command)
            EXPECT_EQ(model->can(static_cast<Command>(command)), row.enabled.contains(static_cast<Command>(command)))
                << "command " << command;
    }

    // With a transfer waiting, the guards refuse what the commands refuse.
    model->renameSelection(false, "renamed.txt");
    model->renameSelection(true, "renamed.txt");
    model->deleteSelection(false);
    model->changePermissions("600");
    settle();
    EXPECT_TRUE(QFile::exists(local.path() + "/mine.txt"));
    EXPECT_TRUE(QFile::exists(server.local("/file.txt")));
    EXPECT_FALSE(QFile::exists(server.local("/renamed.txt")));
    EXPECT_TRUE(prompter.alerts.isEmpty());
}
