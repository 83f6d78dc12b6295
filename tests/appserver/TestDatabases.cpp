/*
 * Makes and drops the per-test databases and derives their connection texts. EngineTest::SetUp
 * asks create for a database, and a null answer becomes a skip or a failure. The PostgreSQL path
 * runs its SQL over the connection text in QV_TEST_PG, kept so that the destructor can drop what
 * create made.
 */
#include "TestDatabases.h"

#include "platform/Exception.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <atomic>

QString withConnectionItem(const QString& constr, const QString& name, const QString& value) {
    QStringList items;
    bool replaced = false;
    for (const QString& raw : constr.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString item = raw.trimmed();
        // Names match regardless of case and outer spaces: "Host=h; database=a" with Database and
        // b gives "Host=h;Database=b".
        if (item.section(QLatin1Char('='), 0, 0).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            items.append(name + QLatin1Char('=') + value);
            replaced = true;
        } else {
            items.append(item);
        }
    }
    if (!replaced)
        items.append(name + QLatin1Char('=') + value);
    return items.join(QLatin1Char(';'));
}

std::unique_ptr<TestDatabase> TestDatabase::create(TestEngine engine) {
    auto db = std::unique_ptr<TestDatabase>(new TestDatabase);
    db->engine_ = engine;
    if (engine == TestEngine::SQLite) {
        db->dir_ = std::make_unique<QTemporaryDir>();
        db->constr_ = QStringLiteral("Provider=SQLite;Data Source=") + db->dir_->filePath(QStringLiteral("t.db"));
        return db;
    }
    const QString admin = qEnvironmentVariable("QV_TEST_PG");
    if (admin.isEmpty())
        return nullptr;
    static std::atomic<int> counter{0};
    db->adminConstr_ = admin;
    // The process id separates tests running in parallel processes, the counter those within one.
    // Lower-case letters, digits and underscores need no quoting in the SQL below.
    db->pgName_ = QStringLiteral("qvt_%1_%2_%3")
                      .arg(QCoreApplication::applicationPid())
                      .arg(++counter)
                      .arg(QRandomGenerator::global()->bounded(1000000));
    ASDBConnection con(nullptr, admin, 0, 0);
    con.ExeSQL(QStringLiteral("CREATE DATABASE ") + db->pgName_);
    db->constr_ = withConnectionItem(admin, QStringLiteral("Database"), db->pgName_);
    return db;
}

TestDatabase::~TestDatabase() {
    // A SQLite database has no pgName_; its file goes with dir_.
    if (pgName_.isEmpty())
        return;
    try {
        ASDBConnection con(nullptr, adminConstr_, 0, 0);
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
        con.ExeSQL(QStringLiteral("DROP DATABASE IF EXISTS ") + pgName_ + QStringLiteral(" WITH (FORCE)"));
    } catch (const Exception&) {
        // the cluster is thrown away after the run anyway
    }
}

void EngineTest::SetUp() {
    db = TestDatabase::create(GetParam());
    if (!db) {
        if (qEnvironmentVariable("QV_ALLOW_NO_PG") == QLatin1String("1"))
            GTEST_SKIP() << "QV_TEST_PG is not set (allowed by QV_ALLOW_NO_PG=1)";
        FAIL() << "QV_TEST_PG is not set: run the tests through ./test, or set QV_ALLOW_NO_PG=1";
    }
}
