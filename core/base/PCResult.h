#pragma once
// The answer to one command: whether it succeeded, its return value (often a whole XML text),
// named values and messages. Results travel in a result batch (PCResults) as one RESULTS text.
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"

#include <QString>
#include <pugixml.hpp>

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
    // A result of the batch read from a parsed RESULT element.
    PCResult(PCResults* results, const pugi::xml_node& element);
    ~PCResult() override;

    PCPtr<PCValueList> ValueList;
    PCPtr<PCStringList> MessageList;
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

    void appendTo(QString& out) const;
    void readFrom(const pugi::xml_node& element);

private:
    QObject* valueListObject() const { return ValueList.Ptr(); }
    QObject* messageListObject() const { return MessageList.Ptr(); }
};
