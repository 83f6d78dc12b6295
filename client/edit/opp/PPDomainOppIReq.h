#pragma once
// The operation plan: a list of production tasks edited in a compact record editor (the task
// data set is the editor's first), the indicators that show related data sets beside it, the
// plan's parameters in three groups (system, personal, hidden) that the task formulas read by
// their codes, and the request to the application server to schedule the tasks. Everything is
// read from the plan's attribute definition and the definition of its action: EDITOR (the
// editor's ERI, ACTION, PATH and the task retrieve parameters), PARAMS (the parameters and the
// PATH their values are stored under), INDICATORS and AUTOPLAN (the scheduler's parameters).
#include "client/base/kernel/PPRequirement.h"
#include "client/edit/form/PPEditStatus.h"
#include "core/base/PCExpTkParser.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"

#include <memory>
#include <vector>

class PCActionDef;
class PCValueList;
class PPDomainDataSetSvr;
class PPEditor;
class PPExpTkParserOpp;
class PPPlnOpIndicator;
class QVField;

class PPDomainOppIReq : public PPRequirement {
    Q_OBJECT

public:
    PPDomainOppIReq(PPEntity* entity, const QString& code, void* owner);
    // The editor goes first, then the indicators, the last first (each with its frame and data set).
    ~PPDomainOppIReq() override;

    // Builds the editor, the hidden parameters, loads the stored ones, registers the token
    // resolver with the task data set, sets its retrieve parameters and storage paths and makes
    // the indicators. A definition without EDITOR, PARAMS, INDICATORS or AUTOPLAN, or an
    // indicator of an unknown TYPE, is refused with "错误属性定义" and the element's name.
    void Open();
    // The editor's empty first load, the task retrieve parameters kept; the stored view and
    // conditions restored when the personal flags "RestoreView" and "RestoreAlias" ask for them.
    void AfterOpened();

    XMLNode GetEditorNode() const;
    // The definition of a parameter or indicator code: the action's before the attribute's;
    // "无法获得参数定义 " or "无法获得Indicator定义 " and the code as given when neither has it.
    XMLNode GetParamNode(const QString& code) const;
    XMLNode GetIndicatorNode(const QString& code) const;
    // By the node's TYPE: SHARE, RETRIEVE, SELFRETRIEVE; none for another.
    std::unique_ptr<PPPlnOpIndicator> CreateIndicator(const XMLNode& node);

    // The system and personal values under PARAMS.PATH ("无法获得参数路径" without it); an empty
    // stored text leaves the values as they were. The system values are stored only for an
    // administrator: for other users they are read-only and the server refuses them.
    void LoadParams();
    void SaveParams();
    // The scheduler's parameters (AUTOPLAN) as a value-list text: "必须指定参数:" + NAME for a
    // required one without VALUE, "参数不符合规则:" + NAME when its VALIDEXP is false.
    QString GetProcParams();
    // The scheduler's answer: below 0 failed, above 0 done, 0 nothing to report (also when the
    // user cancels the save question); its messages into message, "~"-separated.
    int Calculate(QString& message);
    // The tasks retrieved again, then the indicators that follow the plan.
    void Fresh();
    // The tasks under conditions the user gives; the indicators follow when tasks came.
    void PromptConTaskDS();
    void SaveToDB();
    void SetEditStatus(PPEditStatus status);
    PPEditStatus GetEditStatus() const;
    // False when the user cancels the question whether to save.
    bool CanClose();
    void SaveView();
    void RestoreView();
    void SaveAlias();
    void RestoreAlias();
    // The parameter dialog, modal.
    void OpenSetParamWin();
    // The plan prints nothing: none, the format code untouched.
    PPDomainDataSetSvr* GetPrintDS(QString& formatCode);
    // A system value, else a personal one, else a hidden one; found is left alone for a token
    // none of them has.
    PCVariant GetValuesOfToken(const QString& token, PCVariantArray& args, bool& found);
    // A record change of a data set reaches the indicators' EVENT filters (no data-set event is
    // connected to it).
    void EventDataChange(PPDomainDataSetSvr* service, QVField* field);

    // Whether the personal parameter of the name is "TRUE" (trimmed, any case).
    bool PersonalFlag(const QString& name) const;
    // The user may change the system parameters (ADMIN, MADMIN).
    bool IsAdministrator() const;

    PCSet<PPPlnOpIndicator>* GetIndicators() const { return indicators_.get(); }
    PPDomainDataSetSvr* GetTaskSvr() const { return taskSvr_; }
    PPEditor* GetEditor() const { return editor_.get(); }
    PCValueList* GetSysParams() const { return sysParams_.get(); }
    PCValueList* GetLoginParams() const { return loginParams_.get(); }
    PCValueList* GetHideParams() const { return hideParams_.get(); }
    PCActionDef* GetActionDef() const;

private:
    [[noreturn]] void fail(const QString& message) const;
    XMLNode definitionOf(const char* list, const char* element, const QString& code, const QString& missing) const;
    QString paramsPath() const;

    std::unique_ptr<PCSet<PPPlnOpIndicator>> indicators_; // in order; does not own them
    std::vector<std::unique_ptr<PPPlnOpIndicator>> ownedIndicators_;
    PPDomainDataSetSvr* taskSvr_ = nullptr; // the editor's
    std::unique_ptr<PPEditor> editor_;
    std::unique_ptr<PCValueList> sysParams_;
    std::unique_ptr<PCValueList> loginParams_;
    std::unique_ptr<PCValueList> hideParams_;
    std::unique_ptr<PPExpTkParserOpp> tkParser_;
};
