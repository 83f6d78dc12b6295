#pragma once
// The bytes of a file under tests/fixtures/, as captured (no line-end translation).
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

inline QByteArray fixtureBytes(const char* path) {
    QFile f(QStringLiteral(QV_SOURCE_DIR "/tests/fixtures/") + QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << path;
    return f.readAll();
}
