#pragma once
// The answer to a command batch: one PCResult per command that was run, written by GetStr as
// one RESULTS text (attribute SUCCEED; one RESULT per result). The batch succeeds exactly when
// no result was marked failed since it was made or last read.
#include "core/base/PCMessageXML.h"
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "core/base/PCResult.h"
#include "core/base/PCStringList.h"

#include <QString>

#include <memory>

class PCCommands;

class PCResults : public PCObject {
    Q_OBJECT

public:
    // An empty batch answering the request; succeeded until a result is marked failed.
    explicit PCResults(PCCommands* request);
    // Read from the text (an empty text leaves the batch failed), answering the request.
    PCResults(const QString& text, PCCommands* request);
    // As above, reading the text in place: its large values become the results' own without a
    // copy beside the text.
    PCResults(QString&& text, PCCommands* request);
    ~PCResults() override;

    // Item text: the result's CmdSN when it was added; item object: the PCResult (owned). The
    // list object is made when first asked for.
    PCItemList<PCResult> Items;
    bool Succeed = false;
    PCCommands* Request = nullptr; // not owned

    // Placed at the index when 0 <= index <= count, appended otherwise.
    PCResult* AddItem(int index, PCCommand* command);
    PCResult* AddItem(int index, const QString& resultText);
    // The list's index error for an index outside the list.
    void DeleteItem(int index);
    void Clear();
    PCResult* GetItemsByIndex(int index) const;
    PCResult* GetItemsBySN(const QString& sn) const;
    int GetCount() const;

    QString GetStr() const;
    // GetStr for an owner done with the results, which are cleared: a large value or return
    // value is escaped within its own buffer, which becomes the text, rather than being held
    // beside the text.
    QString TakeStr();
    void SetStr(const QString& text);
    void SetStr(QString&& text);

private:
    QString write(const QString* leftOut, qsizetype& at) const;
    void read(PCMessageXML::Document& doc, bool inPlace);
    PCResult* place(int index, std::unique_ptr<PCResult> result);
};
