#pragma once
// One marked cell of a template range: where it lies in its range, the body and options its
// markup gave it and the value it wrote last. The range asks it to fill itself at each placement;
// it evaluates through the range's view and writes through the document's operator.
#include <QMap>
#include <QPoint>
#include <QString>

class PPDocOperator;
class PPDocRange;

class PPDocCell {
public:
    // options: the markup's options text ("~"-separated NAME=value items).
    PPDocCell(PPDocRange* range, int colOffset, int rowOffset, const QString& body, bool repeat,
              const QString& options);
    virtual ~PPDocCell();
    PPDocCell(const PPDocCell&) = delete;
    PPDocCell& operator=(const PPDocCell&) = delete;

    // Writes the cell at origin + its offsets; a blank fill writes an empty text and is handled
    // here (true).
    virtual bool Fill(bool blank, const QPoint& origin);
    // The option's value (name trimmed, any case); empty without it.
    QString GetOption(const QString& name) const;
    PPDocOperator* GetOperator() const;

    PPDocRange* GetRange() const { return range_; }
    int GetColOffset() const { return colOffset_; }
    int GetRowOffset() const { return rowOffset_; }
    bool GetRepeat() const { return repeat_; }
    QString GetBody() const { return body_; }
    QString GetLastValue() const { return lastValue_; }
    QString GetLinkERI() const { return linkERI_; }
    QString GetLinkID() const { return linkID_; }

protected:
    // The value is written (not blanked as a repeat of the last one).
    bool writesValue(const QString& value) const;

    PPDocRange* range_;
    int colOffset_;
    int rowOffset_;
    bool repeat_;
    QString body_;
    QString lastValue_;
    QString linkERI_;
    QString linkID_;
    bool hasOptions_ = false;
    QMap<QString, QString> options_;
};
