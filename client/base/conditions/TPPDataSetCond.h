#pragma once
// The two forms of the query-condition editor (PPDataSetCondEditor) of a data-set service: the
// modal dialog "数据查询", which answers the ALIAS text (empty when cancelled), and the frame of a
// report page, which retrieves with it. Each loads its editor at the next idle moment after it
// is shown. Their widgets come from the forms TPPDataSetCond.ui and TPPDataSetCondFrame.ui, each
// holding the editor's form as "CondEditor".
#include "client/base/conditions/PPDataSetCondEditor.h"
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPDataSetCond.h"
#include "ui_TPPDataSetCondFrame.h"

#include <QDialog>
#include <QWidget>

#include <exception>
#include <functional>

class PPDomainDataSetSvr;

class TPPDataSetCond : public PPWindow<QDialog>, public Ui::TPPDataSetCond {
    Q_OBJECT

public:
    // Empties the result; the service (not owned) is the dialog's data-set service.
    TPPDataSetCond(QObject* owner, bool allParams, QString& result, PPDomainDataSetSvr* service);
    ~TPPDataSetCond() override;

    // The modal run; an error of loading closes the dialog and is raised again here.
    int exec() override;
    PPDataSetCondEditor* Editor() const { return CondEditor; }

    // Loads once, at the first idle moment after the dialog is shown: the saving buttons and the
    // default box as the service allows, then the editor.
    void ApplicationEvents1Idle();
    // "确定(&O)": the ALIAS text into the result and close; a failure is logged and shown, and
    // the dialog stays open with the user's input.
    void Button7Click();
    // "取消(&C)": the empty result, close.
    void Button8Click();
    // "保存为默认条件": the service's flag follows the box at once.
    void cbx_SaveAsDefaultClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    PPDomainDataSetSvr* service_; // not owned
    QString& result_;
    std::exception_ptr error_;
};

// The condition form of a report page: it loads at idle moments while it is activated and not
// loaded, and "确定(&O)" retrieves its service with the conditions; the form stays.
class TPPDataSetCondFrame : public PPWindow<QWidget>, public Ui::TPPDataSetCondFrame {
    Q_OBJECT

public:
    TPPDataSetCondFrame(QWidget* owner, PPDomainDataSetSvr* service);
    ~TPPDataSetCondFrame() override;

    PPDataSetCondEditor* Editor() const { return CondEditor; }
    // An activated frame loads at the next idle moment.
    void SetActivated(bool activated);
    // Cleared after the report retrieved by other means: the frame loads again.
    void SetLoaded(bool loaded);
    // Loads when activated and not loaded; a failure leaves the frame empty and is raised.
    void ApplicationEvents1Idle();
    // "确定(&O)": hands the conditions to the OK hook when one is set (a report page retrieves
    // through it), else retrieves the service with them; a failure is logged and shown.
    void Button7Click();
    std::function<void(const QString& conditions)> OnConfirm;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleLoad();

    PPDomainDataSetSvr* service_; // not owned
    bool activated_ = false;
};
