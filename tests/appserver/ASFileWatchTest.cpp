// The file watch moves its generation on whatever may have replaced the file under its name, and
// only then: a pooled connection skips its look at the file system while the generation stands.
#include "appserver/db/ASFileWatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(ASFileWatchTest, TheGenerationMovesOnlyWhenTheFileUnderTheNameMayHaveChanged) {
    struct Case {
        const char* what;
        std::function<void(const QString& dir, const QString& file)> change;
        bool moves;
    };
    const Case cases[] = {
        {"removed", [](const QString&, const QString& f) { QFile::remove(f); }, true},
        {"another renamed onto it",
         [](const QString& d, const QString& f) {
             write(d + "/new.db", "other");
             std::rename(QFile::encodeName(d + "/new.db"), QFile::encodeName(f));
         },
         true},
        {"renamed away", [](const QString& d, const QString& f) { QFile::rename(f, d + "/away.db"); }, true},
        {"removed and made again",
         [](const QString&, const QString& f) {
             QFile::remove(f);
             write(f, "again");
         },
         true},
        {"its mode changed", [](const QString&, const QString& f) { chmod(QFile::encodeName(f), 0600); }, true},
        {"written to",
         [](const QString&, const QString& f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("more");
         },
         false},
        {"another file of the folder made, renamed and removed",
         [](const QString& d, const QString&) {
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
        EXPECT_EQ(watch->Generation(), before) << c.what;
        c.change(dir.path(), file);
        EXPECT_EQ(watch->Generation() != before, c.moves) << c.what;
    }
}

TEST(ASFileWatchTest, OneFileHasOneWatchAndAMissingFileNone) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/a.db";
    write(file, "a");
    std::shared_ptr<ASFileWatch> first = ASFileWatch::of(file);
    EXPECT_EQ(ASFileWatch::of(QDir(dir.path()).filePath("./a.db")), first);
    EXPECT_FALSE(ASFileWatch::of(dir.path() + "/missing.db"));
    EXPECT_FALSE(ASFileWatch::of(QString()));
}

TEST(ASFileWatchTest, AWatchWhoseFolderIsGoneAnswersANewGenerationEachTime) {
    auto dir = std::make_unique<QTemporaryDir>();
    const QString file = dir->path() + "/gone.db";
    write(file, "g");
    std::shared_ptr<ASFileWatch> watch = ASFileWatch::of(file);
    ASSERT_TRUE(watch);
    dir.reset(); // the folder and the file removed: the system stops watching them
    const quint64 a = watch->Generation();
    EXPECT_NE(watch->Generation(), a);
}

} // namespace
