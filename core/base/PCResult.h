#pragma once
// The answer to one command: whether it succeeded, its return value (often a whole XML text),
// named values and messages. Results travel in a result batch (PCResults) as one RESULTS text.
#include "core/base/PCMessageXML.h"
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"

#include <QString>

class PCCommand;
class PCResults;

class PCResult : public PCObject {
    Q_OBJECT
    Q_PROPERTY(QObject* ValueList READ valueListObject)
    Q_PROPERTY(QObject* MessageList READ messageListObject)
    Q_PROPERTY(QString ReturnValue MEMBER ReturnValue)

public:
    // A result of the batch read from a RESULT text ("必须指定结果对应的命令" when blank).
    PCResult(PCResults* results, const QString& text);
    // A succeeded, empty result answering the command.
    PCResult(PCResults* results, PCCommand* command);
    // A result of the batch read from a RESULT element of a read result batch; names and
    // values equal to those of `like` (the result read before) are shared with it.
    // With `takeLarge`, a large values text read in place, or else a large return value, is
    // taken from the document (which is then spoilt: the last thing read from it).
    PCResult(PCResults* results, PCMessageXML::Document& doc, int element, const PCResult* like = nullptr,
             bool takeLarge = false);
    ~PCResult() override;

    // Made on first use: most results carry neither values nor messages.
    PCLazyPtr<PCValueList> ValueList;
    PCLazyPtr<PCStringList> MessageList;
    PCResults* Results = nullptr; // not owned
    bool Succeed = false;
    QString CmdSN;
    QString ReturnValue;

    QString GetStr() const;
    void SetStr(const QString& text);
    // false also marks the whole batch as failed, for good.
    void SetSucceed(bool succeed);
    QString GetValues(const QString& name) const;
    void SetValues(const QString& name, const QString& value);

    // Wire helpers for the result batch, as for the commands of a batch.
    void appendTo(PCMessageXML::Writer& out) const;
    // With one value of its list (PCValueList::appendValuesStrAsText), or its return value, left
    // out: `at` is told where it goes.
    void appendTo(PCMessageXML::Writer& out, const QString* leftOut, qsizetype& at) const;
    void readFrom(PCMessageXML::Document& doc, int element, const PCResult* like = nullptr, bool takeLarge = false);

private:
    QObject* valueListObject() const { return ValueList.Ptr(); }
    QObject* messageListObject() const { return MessageList.Ptr(); }
};
