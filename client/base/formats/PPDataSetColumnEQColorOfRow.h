#pragma once
// The colours and hint of one record, as a grid column's or card row's colour formulas gave them
// in a colour pass; an invalid colour stands for none (the formula gave nothing).
#include <QColor>
#include <QString>

class PPDataSetColumnEQColorOfRow {
public:
    PPDataSetColumnEQColorOfRow() = default;
    PPDataSetColumnEQColorOfRow(int recNo, const QString& hint, const QColor& fontColor, const QColor& backColor)
        : RecNo(recNo), FontColor(fontColor), BackColor(backColor), Hint(hint) {}

    int RecNo = 0; // the record's number, from 1
    QColor FontColor;
    QColor BackColor;
    QString Hint;
};
