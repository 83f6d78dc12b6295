#pragma once
// A fresh database for a benchmark: a SQLite file in a temporary folder, or a database of its own
// on the PostgreSQL cluster that QV_TEST_PG names (source scripts/common.sh and call qv_start_pg),
// dropped at the end. Without QV_TEST_PG the PostgreSQL benchmarks are skipped.
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASDBManager.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class BenchDatabase {
public:
    enum Engine { SQLite, PostgreSQL };

    // Null when the engine is not available.
    static std::unique_ptr<BenchDatabase> create(Engine engine) {
        auto db = std::unique_ptr<BenchDatabase>(new BenchDatabase);
        db->engine_ = engine;
        if (engine == SQLite) {
            db->dir_ = std::make_unique<QTemporaryDir>();
            db->file_ = db->dir_->filePath(QStringLiteral("bench.db"));
            db->constr_ = QStringLiteral("Provider=SQLite;Data Source=") + db->file_;
            return db;
        }
        db->admin_ = qEnvironmentVariable("QV_TEST_PG");
        if (db->admin_.isEmpty())
            return nullptr;
        db->name_ = QStringLiteral("qvbench_%1").arg(QCoreApplication::applicationPid());
        {
            ASDBConnection admin(nullptr, db->admin_, 0, 0);
            admin.ExeSQL(QStringLiteral("DROP DATABASE IF EXISTS ") + db->name_ + QStringLiteral(" WITH (FORCE)"));
            admin.ExeSQL(QStringLiteral("CREATE DATABASE ") + db->name_);
        }
        db->constr_ = db->admin_;
        db->constr_.replace(QStringLiteral("Database=postgres"), QStringLiteral("Database=") + db->name_);
        return db;
    }

    ~BenchDatabase() {
        ASDBManager::ReleaseThread();
        if (name_.isEmpty())
            return;
        ASDBConnection admin(nullptr, admin_, 0, 0);
        admin.ExeSQL(QStringLiteral("DROP DATABASE IF EXISTS ") + name_ + QStringLiteral(" WITH (FORCE)"));
    }

    Engine engine() const { return engine_; }
    const QString& connectionText() const { return constr_; }

    // A bare Qt Sql connection to the database, for the baselines.
    QSqlDatabase openBare(const QString& name) const {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(engine_ == SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
        if (engine_ == SQLite) {
            db.setDatabaseName(file_);
        } else {
            db.setHostName(ASDBConnection::ConnectionTextValue(constr_, QStringLiteral("Host")));
            db.setPort(ASDBConnection::ConnectionTextValue(constr_, QStringLiteral("Port")).toInt());
            db.setUserName(ASDBConnection::ConnectionTextValue(constr_, QStringLiteral("User ID")));
            db.setDatabaseName(name_);
        }
        db.open();
        return db;
    }

private:
    Engine engine_ = SQLite;
    std::unique_ptr<QTemporaryDir> dir_;
    QString file_;
    QString constr_;
    QString admin_;
    QString name_;
};

inline const char* benchEngineName(BenchDatabase::Engine engine) {
    return engine == BenchDatabase::SQLite ? "SQLite" : "PostgreSQL";
}
