#pragma once
// The query-condition editor of a data-set service: the parameter rows and the column-condition
// rows of the service's current alias, edited on a working copy of its parameters and handed
// back as an ALIAS text. Two forms share one editor: the modal dialog "数据查询", which answers
// the text (empty when cancelled), and the frame of a report page, which retrieves with it.
// Parameter rows stand on "参数条件", column rows under their headings on "列条件", each in a
// scroll box; the editor loads at the next idle moment after it is shown.
#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

#include <exception>
#include <memory>

class PCDataSetParams;
class PPDomainDataSetSvr;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class TPPDataSetCond_Col;
class TPPDataSetCond_Param;
class XMLNode;

// The controls and the behaviour both forms share, built into the form's host widget.
class PPDataSetCondEditor : public QObject {
    Q_OBJECT

public:
    // The form flag: the frame of a report page (tabs on the right, parameters first, values of
    // parameters shown with their formulas replaced, no note, no RESTORE).
    PPDataSetCondEditor(QWidget* host, PPDomainDataSetSvr* service, bool allParams, bool frame);
    ~PPDataSetCondEditor() override;

    // Loading: the box and the saving buttons as the service allows, the working copy of the
    // service's parameters, the column catalogue, the rows. A failure releases everything and is
    // raised.
    void Load();
    // The rows built anew from the working alias.
    void BuildRows();
    // The rows, the row lists, the catalogue and the working copy released.
    void Release();
    // The rows written into the working alias and the required parameters checked; its ALIAS text.
    QString Confirm();

    void bt_NewColConClick();
    void bt_InsertColConClick();
    void bt_DeleteColConClick();
    void bt_ClearConClick();
    void bt_DefaultParamClick();
    // "选择(&S)": a saved alias chosen in the manager replaces the working one.
    void Button1Click();
    // "另存(&T)": the working alias saved through the manager; its answer replaces the working one.
    void bt_SaveAsClick();
    void cbx_SaveAsDefaultClick();
    // The "..." buttons and the column change of a row.
    void ParamButtonClick(TPPDataSetCond_Param* row);
    void ColButtonClick(TPPDataSetCond_Col* row);
    void ColumnChanged(TPPDataSetCond_Col* row);

    PCDataSetParams* GetWorkParams() const { return work_.get(); }
    int GetParamRowCount() const { return int(paramRows_.size()); }
    TPPDataSetCond_Param* GetParamRow(int index) const;
    QString GetParamCode(int index) const;
    int GetColRowCount() const { return int(colRows_.size()); }
    TPPDataSetCond_Col* GetColRow(int index) const { return colRows_.value(index); }
    TPPDataSetCond_Col* GetCurRow() const { return curRow_; }
    bool GetLoaded() const { return loaded_; }
    void SetLoaded(bool loaded) { loaded_ = loaded; }

    QTabWidget* PageControl1;
    QWidget* TabSheet1; // "参数条件"
    QWidget* TabSheet2; // "列条件"
    QScrollArea* ScrollColCons;
    QWidget* Panel_ColCons;
    QScrollArea* ScrollParams;
    QWidget* Panel_Params;
    QPushButton* bt_NewColCon;
    QPushButton* bt_InsertColCon;
    QPushButton* bt_DeleteColCon;
    QPushButton* bt_ClearCon;
    QPushButton* bt_DefaultParam;
    QLabel* lb_memo;        // the alias's note; none in the frame
    QPushButton* cxButton2; // "选择(&S)"
    QPushButton* cxButton3; // "另存(&T)"
    QPushButton* cxButton1; // "确定(&O)"
    QPushButton* cxButton4; // "取消(&C)"
    QCheckBox* cbx_SaveAsDefault;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeBack();
    void checkRequired();
    void addColRow(int position);
    void layoutColRows();
    void releaseRows();
    QString colCode(const TPPDataSetCond_Col* row) const;
    int dataTypeOfCol(const QString& code) const;
    XMLNode colLookup(const QString& code) const;

    QWidget* host_;
    PPDomainDataSetSvr* service_; // not owned
    bool allParams_;
    bool frame_;
    std::unique_ptr<PCDataSetParams> work_;
    QList<QPair<QString, TPPDataSetCond_Param*>> paramRows_; // code -> row, in order
    QList<TPPDataSetCond_Col*> colRows_;                     // in order; "qvTag" their position
    QList<QPair<QString, QString>> catalogue_;               // column code -> caption
    TPPDataSetCond_Col* curRow_ = nullptr;
    int paramCounter_ = 0;
    int colCounter_ = 0;
    bool loaded_ = false;
};

class TPPDataSetCond : public QDialog {
    Q_OBJECT

public:
    // Empties the result; the service (not owned) is the dialog's data-set service.
    TPPDataSetCond(QObject* owner, bool allParams, QString& result, PPDomainDataSetSvr* service);
    ~TPPDataSetCond() override;

    // The modal run; an error of loading closes the dialog and is raised again here.
    int exec() override;
    PPDataSetCondEditor* Editor() const { return editor_; }

    // Loads once, at the first idle moment after the dialog is shown.
    void ApplicationEvents1Idle();
    // "确定(&O)": the ALIAS text into the result and close; a failure is logged and shown, and
    // the dialog stays open with the user's input.
    void Button7Click();
    // "取消(&C)": the empty result, close.
    void Button8Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    PPDataSetCondEditor* editor_;
    QString& result_;
    std::exception_ptr error_;
};

// The condition form of a report page: it loads at idle moments while it is activated and not
// loaded, and "确定(&O)" retrieves its service with the conditions; the form stays.
class TPPDataSetCondFrame : public QWidget {
    Q_OBJECT

public:
    TPPDataSetCondFrame(QWidget* owner, PPDomainDataSetSvr* service);
    ~TPPDataSetCondFrame() override;

    PPDataSetCondEditor* Editor() const { return editor_; }
    // An activated frame loads at the next idle moment.
    void SetActivated(bool activated);
    // Cleared after the report retrieved by other means: the frame loads again.
    void SetLoaded(bool loaded);
    // Loads when activated and not loaded; a failure leaves the frame empty and is raised.
    void ApplicationEvents1Idle();
    // "确定(&O)": retrieves the service with the conditions; a failure is logged and shown.
    void Button7Click();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleLoad();

    PPDomainDataSetSvr* service_; // not owned
    PPDataSetCondEditor* editor_;
    bool activated_ = false;
};
