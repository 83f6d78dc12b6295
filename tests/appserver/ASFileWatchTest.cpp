// The file watch moves its generation on whatever may have replaced the file under its name, and
// only then: a pooled connection skips its look at the file system while the generation stands.
#include "appserver/db/ASFileWatch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <sys/stat.h>

namespace {

// Returns nothing because ASSERT_TRUE needs a void function; a failure ends this helper, not the
// test that called it. The file is closed on return, so the bytes are written before the caller
// goes on.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Each case works in a folder of its own with a fresh test.db, so events of one case cannot move
// the generation of the next.
TEST(ASFileWatchTest, TheGenerationMovesOnlyWhenTheFileUnderTheNameMayHaveChanged) {
    struct Case {
        const char* what;
        std::function<void(const QString& dir, const QString& file)> change;
        bool moves;
    };
    // Contents are not what counts: a change of mode moves the generation although the bytes stay
    // the same, while appended bytes do not move it.
    const Case cases[] = {
        {"removed", [](const QString&, const QString& f) { QFile::remove(f); }, true},
        {"another renamed onto it",
         [](const QString& d, const QString& f) {
             write(d + "/new.db", "other");
             // std::rename replaces an existing target, whereas QFile::rename refuses to, so only
             // the former can put another file under the name in one step.
             std::rename(QFile::encodeName(d + "/new.db"), QFile::encodeName(f));
         },
         true},
        {"renamed away", [](const QString& d, const QString& f) { QFile::rename(f, d + "/away.db"); }, true},
        {"removed and made again",
         [](const QString&, const QString& f) {
             // Afterwards a file stands under the name again, so a mere test for existence would
             // miss that it is a different one.
             QFile::remove(f);
             write(f, "again");
         },
         true},
        {"its mode changed", [](const QString&, const QString& f) { chmod(QFile::encodeName(f), 0600); }, true},
        {"written to",
         [](const QString&, const QString& f) {
             QFile file(f);
             // Appending keeps the same file under the name. If ordinary writes moved the
             // generation, connections would look at the file system again after each of them.
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("more");
         },
         false},
        {"another file of the folder made, renamed and removed",
         [](const QString& d, const QString&) {
             // SQLite makes and removes companion files with these endings beside its database, so
             // events of the folder must be told apart by file name.
             write(d + "/test.db-wal", "w");
             QFile::rename(d + "/test.db-wal", d + "/test.db-shm");
             QFile::remove(d + "/test.db-shm");
         },
         false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.path() + "/test.db";
        write(file, "data");
        std::shared_ptr<ASFileWatch> watch = ASFileWatch::of(file);
        ASSERT_TRUE(watch) << c.what;
        const quint64 before = watch->Generation();
        // Two asks with nothing in between must agree; otherwise a difference after the change
        // would prove nothing.
        EXPECT_EQ(watch->Generation(), before) << c.what;
        c.change(dir.path(), file);
        EXPECT_EQ(watch->Generation() != before, c.moves) << c.what;
    }
}

// A thread that has asked before learns of a change it did not make at its very next ask, even
// when it was told of the change without entering the system (here by spinning on a flag) and
// when another thread took the system's report of it first.
TEST(ASFileWatchTest, AChangeMadeElsewhereIsSeenAtTheNextAskOfEveryThread) {
    struct Case {
        const char* what;
        std::function<void(const QString& dir, const QString& file)> change;
        // When set, a third thread asks between the change and the asker's next ask.
        bool readFirstByAnotherThread;
    };
    auto renameOnto = [](const QString& d, const QString& f) {
        write(d + "/new.db", "other");
        std::rename(QFile::encodeName(d + "/new.db"), QFile::encodeName(f));
    };
    const Case cases[] = {
        {"another renamed onto it by this thread", renameOnto, false},
        {"another renamed onto it, the report taken by a third thread", renameOnto, true},
        {"removed by this thread", [](const QString&, const QString& f) { QFile::remove(f); }, false},
        {"renamed away by another process",
         [](const QString& d, const QString& f) {
             // A child process does the rename, so nothing inside this process could have told the
             // watch of it.
             EXPECT_EQ(QProcess::execute(QStringLiteral("mv"), {f, d + "/away.db"}), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.path() + "/test.db";
        write(file, "data");
        std::shared_ptr<ASFileWatch> watch = ASFileWatch::of(file);
        ASSERT_TRUE(watch) << c.what;
        // 0 at the start, 1 once the asker has its first two answers, 2 once the change is made.
        std::atomic<int> step{0};
        // Plain variables are enough: the asker alone writes them, and they are read only after
        // the join.
        quint64 before = 0, again = 0, after = 0;
        std::thread asker([&] {
            before = watch->Generation();
            again = watch->Generation();
            step.store(1);
            // The body is empty on purpose. A sleep, a lock or a wait could enter the system, and
            // the test is about a thread that does not.
            while (step.load() != 2) {
            }
            after = watch->Generation();
        });
        while (step.load() != 1) {
        }
        c.change(dir.path(), file);
        // The join makes sure that the third thread has finished asking before the asker is
        // released.
        if (c.readFirstByAnotherThread)
            std::thread([&] { watch->Generation(); }).join();
        step.store(2);
        asker.join();
        EXPECT_EQ(again, before) << c.what;
        EXPECT_NE(after, before) << c.what;
    }
}

TEST(ASFileWatchTest, OneFileHasOneWatchAndAMissingFileNone) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/a.db";
    write(file, "a");
    std::shared_ptr<ASFileWatch> first = ASFileWatch::of(file);
    // The path is spelled differently but leads to the same file, so the same watch must come
    // back. The first pointer is still held, so this is not a new watch at an old address.
    EXPECT_EQ(ASFileWatch::of(QDir(dir.path()).filePath("./a.db")), first);
    EXPECT_FALSE(ASFileWatch::of(dir.path() + "/missing.db"));
    EXPECT_FALSE(ASFileWatch::of(QString()));
}

// The folder is held by a pointer so that it can be removed in the middle of the test while the
// watch lives on.
TEST(ASFileWatchTest, AWatchWhoseFolderIsGoneAnswersANewGenerationEachTime) {
    auto dir = std::make_unique<QTemporaryDir>();
    const QString file = dir->path() + "/gone.db";
    write(file, "g");
    std::shared_ptr<ASFileWatch> watch = ASFileWatch::of(file);
    ASSERT_TRUE(watch);
    dir.reset(); // the folder and the file removed: the system stops watching them
    const quint64 a = watch->Generation();
    // Nothing happens between the two asks, yet they differ. A connection that compares
    // generations therefore looks at the file again each time and does not trust a watch that can
    // report nothing.
    EXPECT_NE(watch->Generation(), a);
}

} // namespace
