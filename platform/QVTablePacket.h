#pragma once
// The table's own binary packet: field definitions (with their flags), every row in natural
// order with its update status, the original values of modified and deleted rows, and the
// change-log switch. Writer and reader are both this engine; the first bytes tell the format.
#include <QByteArray>

class QVTable;

class QVTablePacket {
public:
    static QByteArray save(QVTable& table);
    // Replaces the table's structure and rows; a bad packet leaves it closed without fields.
    static void load(QVTable& table, const QByteArray& packet);
};
