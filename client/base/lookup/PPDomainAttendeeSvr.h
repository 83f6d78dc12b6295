#pragma once
// The lookup service "_PP.ATD.SVRATD": keeps one lookup requirement per lookup attribute and
// action for as long as the user stays logged in, fetches a lookup's rows only when the asked
// parameters differ from those of the last fetch (or a caller forces it), and answers a
// lookup's values, its number of matches or its rows without a window.
#include "client/base/kernel/PPService.h"

#include "core/base/PCSet.h"

#include <memory>

class PCValueList;
class PPAttendeeRecord;
class PPDomainAttendeeIReq;
class PPDomainDataSetSvr;
class QVTable;
class TPPAttendeePrompt;
class QWidget;

class PPDomainAttendeeSvr : public PPService {
    Q_OBJECT

public:
    PPDomainAttendeeSvr(PPEntity* entity, const QString& code);

    // The requirement of the lookup attribute and action (both trimmed, upper-cased); none when
    // there is none. An error on the way is logged and none answered.
    PPDomainAttendeeIReq* GetAttendeeReq(const QString& eri, const QString& action);
    // Creates, opens and keeps the requirement of the pair unless it exists.
    // "参与属性错误，没有指定参与的数据集" when the ERI names no entity or no requirement is made.
    void OpenRequirement(const QString& eri, const QString& action);

    // The lookup with its window: the records of the lookup attribute's action offered under the
    // parameters (name=value, read only); the value column's text of each chosen record comes
    // back in answer, "~"-joined, empty when nothing was chosen. The mapping, when it comes in
    // empty, takes the chosen records' IDs; records receives the chosen records when a mapping
    // was given. The anchor is the editor the window drops down under; an anchor whose "qvTag"
    // property is -100 does not hand its text over as the first search text. A call made while
    // one runs returns at once and answers nothing.
    virtual void prompt(const QString& eri, const QString& action, PCValueList* params, const QString& valueColumn,
                        bool force, QString& answer, bool multiple, QString& mapping, const QString& unused, bool fetch,
                        const QString& windowText, PCSet<PPAttendeeRecord>* records, QWidget* anchor, bool clearSort);

    // The lookup data set, always fetched anew under the caller's parameters; the requirement
    // owns it.
    PPDomainDataSetSvr* getPromptDS(const QString& eri, const QString& action, const QString& valueColumn,
                                    PCValueList* params);
    // Fetches when the parameters changed or when forced, then copies the rows into the target;
    // without a fetch the target is left as it is.
    void getPromptDS(const QString& eri, const QString& action, const QString& valueColumn, PCValueList* params,
                     bool force, QVTable* target);
    // The rows of the action's n-th DATASET element fetched with parameters from the source's
    // current record, as XML data.
    QString GetAttDS(const QString& eri, const QString& action, const QString& index, PPDomainDataSetSvr* source);
    // One-off fetch on a data set of its own: the value requests (name = column, formula or "_"n)
    // answered from the first record; the number of records, -1 when the fetch failed (the error
    // is logged and shown).
    int AttendeeValue(const QString& eri, const QString& action, PCValueList* params, PCValueList* values);
    // One-off fetch: the number of records, -1 when the fetch failed (logged).
    int AttendeeExist(const QString& eri, const QString& action, PCValueList* params);
    // Fetches as prompt does, without the window, and takes the first record: the value
    // column's text into value and the value requests; 1, or -1 without a record (value then
    // untouched) or on an error (logged).
    int PromptFirstValue(const QString& eri, const QString& action, PCValueList* params, const QString& valueColumn,
                         bool force, QString& value, PCValueList* values);

    bool Busy = false; // while prompt runs
    // The lookup window, once a lookup was shown through it (none before).
    TPPAttendeePrompt* GetPromptWindow() const;
    ~PPDomainAttendeeSvr() override;

protected:
    // Where the lookup window is shown, modally, over the requirement's prepared lookup data
    // set; it answers whether something was chosen and fills answer, mapping and records. The
    // service's one lookup window, made at the first showing, shows it.
    virtual bool showPrompt(PPDomainAttendeeIReq* requirement, const QString& caption, const QString& valueColumn,
                            QString& searchCol, QString& answer, bool multiple, QString& mapping,
                            const QString& windowText, PCSet<PPAttendeeRecord>* records, QWidget* anchor,
                            bool clearSort);

private:
    // The requirement, opened when missing and rebuilt once the definitions have changed.
    PPDomainAttendeeIReq* findRequirement(const QString& eri, const QString& action);
    PPDomainAttendeeIReq* requirementOf(const QString& eri, const QString& action);
    // Clears the alias parameters the caller does not name; whether the parameters are those of
    // the last fetch.
    bool reconcile(PPDomainDataSetSvr* dataSet, PCValueList* params, const QString& valueColumn, bool windowRules);
    void setParams(PPDomainDataSetSvr* dataSet, PCValueList* params, const QString& valueColumn, bool windowRules);
    void answerValues(PPDomainAttendeeIReq* requirement, PPDomainDataSetSvr* dataSet, PCValueList* values);

    std::unique_ptr<TPPAttendeePrompt> window_;
};
